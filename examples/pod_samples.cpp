// An example of the capture model: prints the samples of one pod of the new measurement of a measurement
// file as a CSV table, one row per sample: its number (from 1), then the pod's 16 channels, the lowest
// first, named as mfconv's table of samples (-fc) names them. The collector gathers the samples from the
// decoder's reports; the view of one kind of samples holds every pod that has that kind, each past its
// last sample keeping its last value, as mfconv shows them. The kind is the first that the pod holds:
// timing, state or glitch samples.
//
// Build against the installed library:
//   c++ -std=c++20 pod_samples.cpp $(pkg-config --cflags --libs kvfile) -o pod_samples
// Usage: pod_samples file pod   (pod 1 to 6)
#include <cstdio>
#include <fstream>
#include <string>

#include "kvfile/error.h"
#include "kvfile/measurement/capture.h"
#include "kvfile/measurement/decoder.h"
#include "kvfile/outputs/conversion.h"

int main(int argc, char* argv[]) {
  const std::string pod_arg = argc == 3 ? argv[2] : "";
  if (pod_arg.size() != 1 || pod_arg[0] < '1' || pod_arg[0] > '6') {
    std::fprintf(stderr, "Usage: pod_samples file pod   (pod 1 to 6)\n");
    return 2;
  }
  const std::string name = argv[1];
  const int pod = pod_arg[0] - '1';
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s : Cannot open\n", name.c_str());
    return 1;
  }
  kvfile::Collector collector;
  try {
    kvfile::decode(*in.rdbuf(), name, kvfile::kHeader | kvfile::kNewMeas, collector);
  } catch (const kvfile::Error& e) {  // a file cut short or not a measurement file
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  const kvfile::MeasurementCapture& measurement = collector.capture.measurements[0];
  const kvfile::PodCapture& samples = measurement.pods[static_cast<size_t>(pod)];
  int kind = 0;
  while (kind < kvfile::kKinds && !samples.holds(kind)) ++kind;
  if (kind == kvfile::kKinds) {
    std::fprintf(stderr, "%s : Pod %d holds no samples\n", name.c_str(), pod + 1);
    return 1;
  }

  const kvfile::SampleView view(measurement, kind);
  std::printf("sample");
  for (int bit = 0; bit < 16; ++bit) std::printf(",ch%d", 16 * pod + bit);
  std::printf("\n");
  for (size_t i = 0; i < view.count(); ++i) {
    std::printf("%zu", i + 1);
    const unsigned word = view.word(pod, i);
    for (int bit = 0; bit < 16; ++bit) std::printf(",%u", (word >> bit) & 1);
    std::printf("\n");
  }
  return 0;
}

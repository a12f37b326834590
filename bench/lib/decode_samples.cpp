// The library's own way from a measurement file to its samples, timed in C++: the file read into memory,
// walked whole into the capture (as kvfile.read_measurement does), and the timing samples of the new
// measurement laid out a channel per column (as samples() gives them to numpy). Prints the median
// seconds of the runs.
// Usage: decode_samples file runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/measurement/capture.h"
#include "kvfile/measurement/decoder.h"
#include "kvfile/outputs/conversion.h"

namespace {

class MemoryInput : public std::streambuf {
 public:
  explicit MemoryInput(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
};

// One run: returns a sum of the samples, so that nothing is left out as unused.
size_t run(const char* path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  MemoryInput in(bytes);
  kvfile::Collector collector;
  kvfile::decode(in, path, kvfile::kAllSections, collector);
  const kvfile::SampleView view(collector.capture.measurements[0], 0);
  std::vector<uint8_t> samples(view.count() * 16 * view.pods().size());
  uint8_t* out = samples.data();
  for (size_t i = 0; i < view.count(); ++i) {
    for (int pod : view.pods()) {
      const unsigned word = view.word(pod, i);
      for (int bit = 0; bit < 16; ++bit) *out++ = static_cast<uint8_t>((word >> bit) & 1);
    }
  }
  size_t sum = 0;
  for (uint8_t s : samples) sum += s;
  return sum;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage : %s file runs\n", argv[0]);
    return 1;
  }
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> times;
  size_t sum = 0;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    sum += run(argv[1]);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.6f %zu\n", times[times.size() / 2], sum / static_cast<size_t>(runs));
  return 0;
}

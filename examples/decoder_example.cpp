// An example of the decoder's way in for other programs: prints the timing samples of pod 4 of the new
// measurement of a measurement file, one to a line, as their number (from 1) and their 16 channels in
// binary, the highest channel first. The decoder reports the file's records in file order to a consumer;
// this one follows the headings down to the pod's "timing_data" and takes its run of entries.
//
// Build against the installed library:
//   c++ -std=c++20 decoder_example.cpp $(pkg-config --cflags --libs kvfile) -o decoder_example
// or in the source tree after make:
//   c++ -std=c++20 -I. examples/decoder_example.cpp build/kvfile/libkvfile.a -o decoder_example
// Usage: decoder_example [file]   (default: examples/kv6045-capture.mf)
#include <cstdio>
#include <fstream>
#include <string>

#include "kvfile/measurement/decoder.h"

class Pod4Timing : public kvfile::Consumer {
 public:
  void section(kvfile::Section which, std::string_view, uint32_t, bool) override {
    in_new_ = which == kvfile::kNewMeas;
  }
  // The records by their tags: the pod block of pod 4, the table of its timing samples (kind 0).
  void heading(const kvfile::Heading& h) override {
    if (h.depth == 1) in_pod_ = h.tag.id == kvfile::Id::kPodBlock && h.tag.number == 4;
    if (h.depth == 2) in_timing_ = h.tag.id == kvfile::Id::kSamples && h.tag.number == 0;
  }
  void field(const kvfile::Field&) override {}
  void entries(const kvfile::Entries& run) override {
    if (!in_new_ || !in_pod_ || !in_timing_) return;
    for (size_t k = 0; k < run.size(); ++k) {
      char bits[17] = {};
      for (int b = 0; b < 16; ++b) bits[b] = (run.value(k) >> (15 - b)) & 1 ? '1' : '0';
      std::printf("%zu %s\n", ++samples_, bits);
    }
  }

 private:
  bool in_new_ = false, in_pod_ = false, in_timing_ = false;
  size_t samples_ = 0;
};

int main(int argc, char* argv[]) {
  const std::string name = argc > 1 ? argv[1] : "examples/kv6045-capture.mf";
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s : Cannot open\n", name.c_str());
    return 1;
  }
  Pod4Timing samples;
  try {
    kvfile::decode(*in.rdbuf(), name, kvfile::kHeader | kvfile::kNewMeas, samples);
  } catch (const kvfile::Error& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  return 0;
}

// The capture model: what the outputs of samples (the waveform, the session file, the table of samples,
// the summary, the difference report) know of a measurement file. The collector fills it from the walk
// over the file; each output reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mfconv {

// The sample kinds of a pod block, in the order of the file.
constexpr const char* kKindNames[] = {"timing", "state", "glitch"};
constexpr int kKinds = 3;

// The measurements of a file: the new one and the reference one, in the order of the file.
constexpr const char* kMeasurementNames[] = {"new", "reference"};

constexpr int kPods = 6;
constexpr int kChannels = 96;  // 16 on each pod: channel 16 x (pod - 1) + bit

struct PodCapture {
  unsigned connection = 2;           // 0 analyzer 1, 1 analyzer 2, 2 not assigned; above 2 unknown
  std::array<int, kKinds> counts{};  // "#_<kind>_entries", signed as in the file
  std::array<std::vector<uint16_t>, kKinds> samples;

  bool assigned() const { return connection != 2; }
  // Whether the pod shows samples of the kind: assigned, with a count above 0 and its samples.
  bool holds(int kind) const {
    const auto k = static_cast<size_t>(kind);
    return assigned() && counts[k] > 0 && !samples[k].empty();
  }
};

// An acquisition status of versions 3 and 4: where the trigger stands among the samples.
struct StatusCapture {
  bool present = false;   // trigger_smpnr and #_meas_samples were read
  int trigger_smpnr = 0;  // the trigger sample, numbered from 1 like the samples
  int meas_samples = 0;
};

struct AnalyzerCapture {
  std::string mode;                     // the acq_mode's text
  std::array<StatusCapture, 2> status;  // "timing", "state"
};

struct MeasurementCapture {
  bool read = false;     // the walk read the measurement's section
  bool present = false;  // and the file holds the measurement (its offset is not 0)
  std::string date;      // as the listing shows it
  std::string model;     // the hw_config's text
  std::array<PodCapture, kPods> pods;
  std::array<AnalyzerCapture, 2> analyzers;

  bool holds(int kind) const {
    for (const PodCapture& pod : pods) {
      if (pod.holds(kind)) return true;
    }
    return false;
  }
};

struct LabelCapture {
  int analyzer = 0;  // 1 or 2
  int number = 0;    // from 1
  std::string name;
  std::vector<int> channels;  // as stored, the most significant first: channel numbers, or the set bits
                              // of the pod masks
};

struct Capture {
  int version = 0;                                 // the file version
  std::string instrument;                          // the header's hw_configuration text
  std::array<MeasurementCapture, 2> measurements;  // new, reference
  bool settings_read = false;
  std::vector<LabelCapture> labels;
};

}  // namespace mfconv

namespace mfconv {

// The first kind (timing, state, glitch) that the new measurement, the reference measurement or either
// holds (as the flags say); -1 when none does.
int first_kind(const Capture& capture, bool new_measurement, bool reference);

// What the measurements that the walk read hold: "the file holds timing samples in the new measurement
// and state samples in the reference measurement", or "the file holds no samples".
std::string holdings(const Capture& capture);

}  // namespace mfconv

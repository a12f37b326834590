// The capture model: what the outputs of samples (the waveform, the session file, the table of samples,
// the summary, the difference report) know of a measurement file. The collector fills it from the walk
// over the file; each output reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvfile {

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

}  // namespace kvfile

namespace kvfile {

// The first kind (timing, state, glitch) that the new measurement, the reference measurement or either
// holds (as the flags say); -1 when none does.
int first_kind(const Capture& capture, bool new_measurement, bool reference);

// What the measurements that the walk read hold: "the file holds timing samples in the new measurement
// and state samples in the reference measurement", or "the file holds no samples".
std::string holdings(const Capture& capture);

// Why -mb leaves a measurement (0 new, 1 reference) out of the waveform of samples of the kind, and what
// it holds: "The reference measurement is left out: it holds no timing samples, only state samples",
// "...: it holds no samples", or "...: the file holds none" when the file lacks it.
std::string left_out(const Capture& capture, size_t measurement, int kind);

// The samples of one kind of a measurement as the outputs show them: the pods that hold samples of the
// kind, each past its last sample keeping its last value, up to the most samples of any of them.
class SampleView {
 public:
  SampleView(const MeasurementCapture& measurement, int kind);
  const std::vector<int>& pods() const { return pods_; }  // 0 to 5, in order
  size_t count() const { return count_; }
  bool shows(int channel) const {
    return channel >= 0 && channel < kChannels && samples_[static_cast<size_t>(channel / 16)] != nullptr;
  }
  // The word of pod p (0 to 5, shown) at sample i (from 0).
  unsigned word(int pod, size_t i) const {
    const std::vector<uint16_t>& s = *samples_[static_cast<size_t>(pod)];
    return s[i < s.size() ? i : s.size() - 1];
  }
  bool bit(int channel, size_t i) const { return (word(channel / 16, i) >> (channel % 16)) & 1; }

 private:
  std::vector<int> pods_;
  std::array<const std::vector<uint16_t>*, kPods> samples_{};
  size_t count_ = 0;
};

// The trigger of an analyzer whose pods the view shows: the index (from 0) of its trigger sample among
// the samples of its pods. Files of versions 3 and 4 record it for each acquisition status (the state
// samples the state status', the timing and glitch samples the timing status'); an analyzer whose
// trigger sample lies outside its samples has no trigger here.
struct Trigger {
  int analyzer;  // 1 or 2
  size_t index;
};
std::vector<Trigger> triggers(const MeasurementCapture& measurement, const SampleView& view, int kind);
// The name of a trigger's column or channel: "trigger", or "trigger_<analyzer>" when both analyzers have one.
std::string trigger_name(const Trigger& trigger, const std::vector<Trigger>& all);

// A label's channels that the view shows, each once, in the label's order (the most significant first).
std::vector<int> shown_channels(const LabelCapture& label, const SampleView& view);

// A label's name as the file has it, or "label_<n>" for one without a name.
std::string label_name(const LabelCapture& label);

// The file's 8-bit text in UTF-8: each byte from 0x80 up as its Latin-1 character.
std::string utf8_of_latin1(std::string_view text);

}  // namespace kvfile

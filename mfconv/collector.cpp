// The collector of samples and labels: picks out of the walk's reports what a waveform needs. The fields
// are found by their place in the tree of headings, so the file's layout is known only to the record code
// that decodes it; their values are the decoder's typed values.
//
//   NEW MEASUREMENT or REF MEASUREMENT                     the chosen measurement
//     header / date_time                                   its date, as the decoder words it
//     pod%d_acq_block / connection                         2: not assigned
//     pod%d_acq_block / #_<kind>_entries                   the count of samples
//     pod%d_acq_block / <kind>_data                        the samples, as a run of entries
//     anal%d_acq_block / acq_mode                          the acquisition mode's name
//     anal%d_acq_block / <status>_acq_status / trigger_smpnr, #_meas_samples
//   SETTINGS / analyzer_%d / label_%d                      a label
//     name                                                 its text
//     chan_assign                                          channel numbers, or
//     chan_assign / pod_%d                                 a pod's channel word
#include "mfconv/conversion.h"

namespace mfconv {

namespace {

constexpr int64_t kPodNotAssigned = 2;
constexpr const char* kStatusKinds[] = {"timing", "state"};

// The number after a prefix ("pod3_acq_block" after "pod"), or -1.
int number_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    n = n * 10 + (name[i] - '0');
    if (n > 1000000) return -1;
  }
  return n;
}

}  // namespace

Collector::Collector(bool reference, int kind)
    : measurement_(reference ? mfprint::kRefMeas : mfprint::kNewMeas), kind_(kind) {}

void Collector::section(mfprint::Section which, std::string_view title, uint32_t, bool) {
  section_ = which;
  path_.assign(1, std::string(title));
  pod_ = -1;
  analyzer_ = -1;
}

void Collector::heading(std::string_view name, int depth, uint32_t) {
  if (depth < 1) return;
  path_.resize(static_cast<size_t>(depth) + 1);
  path_.back().assign(name);  // in place: the names are short, no allocation
  if (depth == 1) {
    int pod = number_after(name, "pod");
    int analyzer = number_after(name, "anal");
    pod_ = pod >= 1 && pod <= 6 ? pod - 1 : -1;
    analyzer_ = analyzer >= 1 && analyzer <= 2 ? analyzer - 1 : -1;
  }
  if (section_ == mfprint::kSettings && depth == 2) {
    int analyzer = path_[1] == "analyzer_1" ? 1 : path_[1] == "analyzer_2" ? 2 : 0;
    int number = number_after(name, "label_");
    if (analyzer != 0 && number > 0)
      capture.labels.push_back({.analyzer = analyzer, .number = number, .name = {}, .channels = {}});
  }
}

void Collector::entries(const mfprint::Entries& e) {
  if (section_ != measurement_ || pod_ < 0 || e.depth != 3) return;
  if (path_[2] != std::string(kKindNames[kind_]) + "_data") return;
  std::vector<uint16_t>& samples = capture.pods[static_cast<size_t>(pod_)].samples;
  const size_t n = e.size();
  samples.reserve(samples.size() + n);
  for (size_t k = 0; k < n; ++k) samples.push_back(static_cast<uint16_t>(e.value(k)));
}

void Collector::field(const mfprint::Field& f) {
  const std::string_view name = f.name;
  if (section_ == measurement_) {
    if (pod_ >= 0 && f.depth == 2) {
      PodCapture& pod = capture.pods[static_cast<size_t>(pod_)];
      if (name == "connection") {
        pod.assigned = f.value.number != kPodNotAssigned;
      } else if (name == std::string("#_") + kKindNames[kind_] + "_entries") {
        pod.count = static_cast<int>(f.value.number);
      }
    } else if (analyzer_ >= 0) {
      AnalyzerCapture& analyzer = capture.analyzers[static_cast<size_t>(analyzer_)];
      if (f.depth == 2 && name == "acq_mode") analyzer.mode = f.interp;
      if (f.depth == 3) {
        for (size_t k = 0; k < 2; ++k) {
          if (path_[2] != std::string(kStatusKinds[k]) + "_acq_status") continue;
          if (name == "trigger_smpnr") {
            analyzer.status[k].trigger_smpnr = static_cast<int>(f.value.number);
          } else if (name == "#_meas_samples") {
            analyzer.status[k].meas_samples = static_cast<int>(f.value.number);
            analyzer.status[k].present = true;
          }
        }
      }
    } else if (f.depth == 2 && path_[1] == "header" && name == "date_time") {
      capture.date = f.interp;
    }
    return;
  }
  if (section_ != mfprint::kSettings || f.depth < 3 || capture.labels.empty()) return;
  if (number_after(path_[2], "label_") <= 0) return;
  if (path_[1] != "analyzer_" + std::to_string(capture.labels.back().analyzer)) return;
  LabelCapture& label = capture.labels.back();
  if (f.depth == 3 && name == "name") {
    label.name = f.value.text;
  } else if ((f.depth == 3 && name == "chan_assign") || (f.depth == 4 && path_[3] == "chan_assign")) {
    for (int channel : mfprint::channels_of(f.value)) label.channels.push_back(channel);
  }
}

}  // namespace mfconv

// The collector of samples and labels: picks out of the walk's reports what the outputs of samples need.
// The fields are found by their place in the tree of headings, so the file's layout is known only to the
// record code that decodes it; their values are the decoder's typed values.
//
//   FILE_HEADER / version_number, hw_configuration         the file version, the instrument
//   NEW MEASUREMENT or REF MEASUREMENT                     a measurement: empty when the file has none
//     header / hw_config, date_time                        its model and date, in the decoder's words
//     pod%d_acq_block / connection                         0 analyzer 1, 1 analyzer 2, 2 not assigned
//     pod%d_acq_block / #_<kind>_entries                   the count of samples of each kind
//     pod%d_acq_block / <kind>_data                        the samples, as a run of entries
//     anal%d_acq_block / acq_mode                          the acquisition mode's name
//     anal%d_acq_block / <status>_acq_status / trigger_smpnr, #_meas_samples
//   SETTINGS / analyzer_%d / label_%d                      a label
//     name                                                 its text
//     chan_assign                                          channel numbers, or
//     chan_assign / pod_%d                                 a pod's channel word
#include "kvfile/outputs/conversion.h"

namespace mfconv {

namespace {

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

// The kind of a "<kind>_data" heading, or -1.
int kind_of_data(std::string_view name) {
  for (int k = 0; k < kKinds; ++k) {
    if (name == std::string(kKindNames[k]) + "_data") return k;
  }
  return -1;
}

}  // namespace

void Collector::section(mfprint::Section which, std::string_view title, uint32_t, bool empty) {
  section_ = which;
  path_.assign(1, std::string(title));
  pod_ = -1;
  analyzer_ = -1;
  if (which == mfprint::kNewMeas || which == mfprint::kRefMeas) {
    measurement_ = which == mfprint::kNewMeas ? 0 : 1;
    MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
    m.read = true;
    m.present = !empty;
  } else if (which == mfprint::kSettings) {
    capture.settings_read = true;
  }
}

void Collector::heading(std::string_view name, int depth, uint32_t) {
  if (depth < 1) return;
  path_.resize(static_cast<size_t>(depth) + 1);
  path_.back().assign(name);  // in place: the names are short, no allocation
  if (depth == 1) {
    int pod = number_after(name, "pod");
    int analyzer = number_after(name, "anal");
    pod_ = pod >= 1 && pod <= kPods ? pod - 1 : -1;
    analyzer_ = analyzer >= 1 && analyzer <= 2 ? analyzer - 1 : -1;
  }
  if (section_ == mfprint::kSettings && depth == 2) {
    int analyzer = path_[1] == "analyzer_1" ? 1 : path_[1] == "analyzer_2" ? 2 : 0;
    int number = number_after(name, "label_");
    if (analyzer != 0 && number > 0)
      capture.labels.push_back({.analyzer = analyzer, .number = number, .name = {}, .channels = {}});
  }
}

// The samples of a pod, each kind under its "<kind>_data" heading.
void Collector::entries(const mfprint::Entries& e) {
  const bool in_measurement = section_ == mfprint::kNewMeas || section_ == mfprint::kRefMeas;
  if (!in_measurement || pod_ < 0 || e.depth != 3) return;
  const int kind = kind_of_data(path_[2]);
  if (kind < 0) return;
  PodCapture& pod = capture.measurements[static_cast<size_t>(measurement_)].pods[static_cast<size_t>(pod_)];
  std::vector<uint16_t>& samples = pod.samples[static_cast<size_t>(kind)];
  const size_t n = e.size();
  samples.reserve(samples.size() + n);
  for (size_t k = 0; k < n; ++k) samples.push_back(static_cast<uint16_t>(e.value(k)));
}

void Collector::field(const mfprint::Field& f) {
  const std::string_view name = f.name;
  if (section_ == mfprint::kHeader) {
    if (f.depth == 1 && name == "version_number") capture.version = static_cast<int>(f.value.number);
    if (f.depth == 1 && name == "hw_configuration") capture.instrument = f.interp;
    return;
  }
  if (section_ == mfprint::kNewMeas || section_ == mfprint::kRefMeas) {
    MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
    if (pod_ >= 0 && f.depth == 2) {
      PodCapture& pod = m.pods[static_cast<size_t>(pod_)];
      for (int k = 0; k < kKinds; ++k) {
        if (name == std::string("#_") + kKindNames[k] + "_entries")
          pod.counts[static_cast<size_t>(k)] = static_cast<int>(f.value.number);
      }
      if (name == "connection") pod.connection = static_cast<unsigned>(f.value.number);
    } else if (analyzer_ >= 0) {
      AnalyzerCapture& analyzer = m.analyzers[static_cast<size_t>(analyzer_)];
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
    } else if (f.depth == 2 && path_[1] == "header") {
      if (name == "date_time") m.date = f.interp;
      if (name == "hw_config") m.model = f.interp;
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

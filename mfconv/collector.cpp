// The collector of samples and labels: picks out of the fields of the walk what a waveform needs. The
// fields are found by their place in the listing (the path of names), so the file's layout is known only
// to the record code that lists it.
//
//   FILE_HEADER / version_number, hw_configuration         the file version, the instrument
//   NEW MEASUREMENT or REF MEASUREMENT                     a measurement: "Empty" when the file has none
//     header / hw_config, date_time                        its model and date, as the listing shows them
//     pod%d_acq_block / connection                         0 analyzer 1, 1 analyzer 2, 2 not assigned
//     pod%d_acq_block / #_<kind>_entries                   the count of samples of each kind
//     pod%d_acq_block / <kind>_data / sample_%d            the samples, as entries
//     anal%d_acq_block / acq_mode                          the acquisition mode's text
//     anal%d_acq_block / <status>_acq_status / trigger_smpnr, #_meas_samples
//   SETTINGS / analyzer_%d / label_%d                      a label
//     name                                                 its bytes, without the NUL
//     chan_assign                                          channel bytes, or
//     chan_assign / pod_%d                                 a pod's mask: bit b of pod k is channel 16k + b
#include <cstring>

#include "mfconv/conversion.h"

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

int word_of(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  const unsigned high = static_cast<unsigned char>(bytes[0]);
  const unsigned low = static_cast<unsigned char>(bytes[1]);
  return mfprint::as_int16(high << 8 | low);
}

}  // namespace

// The lines of samples go straight to their pod; the other lines of entries are fields.
void Collector::entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                              std::span<const uint32_t> values) {
  if (section_ == 1 && pod_ >= 0 && depth == 3 && samples_ >= 0) {
    PodCapture& pod = capture.measurements[static_cast<size_t>(measurement_)].pods[static_cast<size_t>(pod_)];
    std::vector<uint16_t>& samples = pod.samples[static_cast<size_t>(samples_)];
    for (uint32_t v : values) samples.push_back(static_cast<uint16_t>(v));
    return;
  }
  FieldReader::entries_field(offset, depth, name, bytes, values);
}

void Collector::field(const Field& f) {
  if (f.depth < 0) return;
  path_.resize(static_cast<size_t>(f.depth) + 1);
  path_.back().assign(f.name);  // in place: the names are short, no allocation
  if (f.depth == 0) {
    section_ = 0;
    if (f.name == "NEW MEASUREMENT" || f.name == "REF MEASUREMENT") {
      section_ = 1;
      measurement_ = f.name == "NEW MEASUREMENT" ? 0 : 1;
      MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
      m.read = true;
      m.present = !(f.has_text && f.text == "Empty");
    } else if (f.name == "SETTINGS") {
      section_ = 2;
      capture.settings_read = true;
    } else if (f.name == "FILE_HEADER") {
      section_ = 3;
    }
    return;
  }
  if (section_ == 3) {
    if (f.depth == 1 && f.name == "version_number") capture.version = word_of(f.bytes);
    if (f.depth == 1 && f.name == "hw_configuration") capture.instrument = f.text;
    return;
  }
  if (section_ == 1) {
    MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
    if (f.depth == 1) {
      int pod = number_after(f.name, "pod");
      int analyzer = number_after(f.name, "anal");
      pod_ = pod >= 1 && pod <= kPods ? pod - 1 : -1;
      analyzer_ = analyzer >= 1 && analyzer <= 2 ? analyzer - 1 : -1;
      samples_ = -1;
      return;
    }
    if (pod_ >= 0) {
      PodCapture& pod = m.pods[static_cast<size_t>(pod_)];
      if (f.depth == 2) {
        samples_ = -1;
        for (int k = 0; k < kKinds; ++k) {
          if (f.name == std::string(kKindNames[k]) + "_data") samples_ = k;
          if (f.name == std::string("#_") + kKindNames[k] + "_entries")
            pod.counts[static_cast<size_t>(k)] = word_of(f.bytes);
        }
        if (f.name == "connection" && !f.bytes.empty())
          pod.connection = static_cast<unsigned char>(f.bytes[0]);
      } else if (f.depth == 3 && samples_ >= 0) {
        std::vector<uint16_t>& samples = pod.samples[static_cast<size_t>(samples_)];
        for (uint32_t v : f.values) samples.push_back(static_cast<uint16_t>(v));
      }
    } else if (analyzer_ >= 0) {
      AnalyzerCapture& analyzer = m.analyzers[static_cast<size_t>(analyzer_)];
      if (f.depth == 2 && f.name == "acq_mode") analyzer.mode = f.text;
      if (f.depth == 3) {
        for (size_t k = 0; k < 2; ++k) {
          if (path_[2] != std::string(kStatusKinds[k]) + "_acq_status") continue;
          if (f.name == "trigger_smpnr") {
            analyzer.status[k].trigger_smpnr = word_of(f.bytes);
          } else if (f.name == "#_meas_samples") {
            analyzer.status[k].meas_samples = word_of(f.bytes);
            analyzer.status[k].present = true;
          }
        }
      }
    } else if (f.depth == 2 && path_[1] == "header") {
      if (f.name == "date_time") m.date = f.text;
      if (f.name == "hw_config") m.model = f.text;
    }
    return;
  }
  if (section_ != 2 || f.depth < 2) return;
  int analyzer = path_[1] == "analyzer_1" ? 1 : path_[1] == "analyzer_2" ? 2 : 0;
  if (analyzer == 0) return;
  if (f.depth == 2) {
    int number = number_after(f.name, "label_");
    if (number > 0)
      capture.labels.push_back({.analyzer = analyzer, .number = number, .name = {}, .channels = {}});
    return;
  }
  if (number_after(path_[2], "label_") <= 0 || capture.labels.empty()) return;
  LabelCapture& label = capture.labels.back();
  if (f.depth == 3 && f.name == "name") {
    label.name = f.bytes.substr(0, f.bytes.find('\0'));
  } else if (f.depth == 3 && f.name == "chan_assign") {
    for (char c : f.bytes) label.channels.push_back(mfprint::as_int8(static_cast<unsigned char>(c)));
  } else if (f.depth == 4 && path_[3] == "chan_assign") {
    int k = number_after(f.name, "pod_");
    unsigned mask = static_cast<unsigned>(word_of(f.bytes)) & 0xFFFF;
    for (int b = 15; b >= 0 && k >= 0 && k <= 5; --b) {
      if (mask & (1u << b)) label.channels.push_back(16 * k + b);
    }
  }
}

}  // namespace mfconv

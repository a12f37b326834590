// The collector of samples and labels: picks out of the walk's reports what the outputs of samples need.
// The records and fields are known by their tags, so the file's layout is known only to the record code
// that decodes it, and what the listing calls a field is the listing's affair; their values are the
// decoder's typed values.
//
//   file header: version (kVersion), instrument (kInstrument, a code with the model's name)
//   each measurement: model (kModel) and date (kDate); each pod block (kPodBlock) its connection
//     (kConnection), its count of samples of each kind (kSampleCount) and the samples (the entries of
//     kSamples); each acquisition block (kAcquisition) its mode (kAcqMode) and, in each acquisition
//     status (kAcqStatus), the trigger's sample (kTriggerSample) and the measured count (kMeasuredSamples)
//   settings: in each analyzer block (kAnalyzer) its label records (kLabel), their names (kLabelName)
//     and channels (kLabelChannels)
#include "kvfile/measurement/sections.h"
#include "kvfile/outputs/conversion.h"

namespace kvfile {

using kvfile::Id;

void Collector::section(kvfile::Section which, std::string_view, uint32_t, bool empty) {
  section_ = which;
  pod_ = -1;
  acquisition_ = -1;
  status_ = -1;
  kind_ = -1;
  analyzer_ = 0;
  in_label_ = false;
  if (which == kvfile::kNewMeas || which == kvfile::kRefMeas) {
    measurement_ = which == kvfile::kNewMeas ? 0 : 1;
    MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
    m.read = true;
    m.present = !empty;
  } else if (which == kvfile::kSettings) {
    capture.settings_read = true;
  }
}

// A heading closes the records at its depth and below it, and opens its own.
void Collector::heading(const kvfile::Heading& h) {
  const kvfile::Tag tag = h.tag;
  if (h.depth <= 1) {
    pod_ = -1;
    acquisition_ = -1;
    analyzer_ = 0;
  }
  if (h.depth <= 2) {
    status_ = -1;
    kind_ = -1;
    in_label_ = false;
  }
  switch (tag.id) {
    case Id::kPodBlock:
      pod_ = tag.number >= 1 && tag.number <= kPods ? tag.number - 1 : -1;
      break;
    case Id::kAcquisition:
      acquisition_ = tag.number >= 1 && tag.number <= 2 ? tag.number - 1 : -1;
      break;
    case Id::kAcqStatus:
      status_ = tag.number >= 0 && tag.number < 2 ? tag.number : -1;
      break;
    case Id::kSamples:
      kind_ = tag.number >= 0 && tag.number < kKinds ? tag.number : -1;
      break;
    case Id::kAnalyzer:
      analyzer_ = tag.number;
      break;
    case Id::kLabel:
      if (section_ == kvfile::kSettings && analyzer_ != 0) {
        capture.labels.push_back({.analyzer = analyzer_, .number = tag.number, .name = {}, .channels = {}});
        in_label_ = true;
      }
      break;
    default:
      break;
  }
}

// The samples of a pod, each kind in the table of its kind.
void Collector::entries(const kvfile::Entries& e) {
  const bool in_measurement = section_ == kvfile::kNewMeas || section_ == kvfile::kRefMeas;
  if (!in_measurement || pod_ < 0 || kind_ < 0) return;
  PodCapture& pod = capture.measurements[static_cast<size_t>(measurement_)].pods[static_cast<size_t>(pod_)];
  std::vector<uint16_t>& samples = pod.samples[static_cast<size_t>(kind_)];
  const size_t n = e.size();
  samples.reserve(samples.size() + n);
  for (size_t k = 0; k < n; ++k) samples.push_back(static_cast<uint16_t>(e.value(k)));
}

void Collector::field(const kvfile::Field& f) {
  const kvfile::Tag tag = f.tag;
  if (tag.id == Id::kNone) return;
  if (section_ == kvfile::kHeader) {
    if (tag.id == Id::kVersion) capture.version = static_cast<int>(f.value.number);
    if (tag.id == Id::kInstrument) capture.instrument = f.value.text;
    return;
  }
  if (section_ == kvfile::kNewMeas || section_ == kvfile::kRefMeas) {
    MeasurementCapture& m = capture.measurements[static_cast<size_t>(measurement_)];
    if (tag.id == Id::kModel) m.model = f.value.text;
    if (tag.id == Id::kDate) m.date = kvfile::format_date(static_cast<uint32_t>(f.value.number));
    if (pod_ >= 0) {
      PodCapture& pod = m.pods[static_cast<size_t>(pod_)];
      if (tag.id == Id::kConnection) pod.connection = static_cast<unsigned>(f.value.number);
      if (tag.id == Id::kSampleCount && tag.number >= 0 && tag.number < kKinds)
        pod.counts[static_cast<size_t>(tag.number)] = static_cast<int>(f.value.number);
    }
    if (acquisition_ >= 0) {
      AnalyzerCapture& analyzer = m.analyzers[static_cast<size_t>(acquisition_)];
      if (tag.id == Id::kAcqMode) analyzer.mode = f.value.text;
      if (status_ >= 0) {
        StatusCapture& status = analyzer.status[static_cast<size_t>(status_)];
        if (tag.id == Id::kTriggerSample) status.trigger_smpnr = static_cast<int>(f.value.number);
        if (tag.id == Id::kMeasuredSamples) {
          status.meas_samples = static_cast<int>(f.value.number);
          status.present = true;
        }
      }
    }
    return;
  }
  if (section_ != kvfile::kSettings || !in_label_) return;
  LabelCapture& label = capture.labels.back();
  if (tag.id == Id::kLabelName) {
    label.name = f.value.text;
  } else if (tag.id == Id::kLabelChannels) {
    for (int channel : kvfile::channels_of(f.value)) label.channels.push_back(channel);
  }
}

}  // namespace kvfile

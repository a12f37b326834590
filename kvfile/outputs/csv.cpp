// The table of samples (-fc), CSV as RFC 4180 has it: a header row, then one row per sample, each line
// ending in CR LF. The columns: the sample number (from 1, as the listing counts), the time of the sample
// with -t (in the unit of -t, the first sample at 0), a column "trigger" (one per analyzer whose trigger
// sample lies among the samples, "trigger_<analyzer>" when there are two) that is 1 in the trigger
// sample's row and 0 elsewhere, then one column per channel of the pods that hold
// samples of the kind, or with -l one per label that has such channels, its value a number of the
// label's channels, the first the most significant bit.
//
//   sample,time_ns,trigger,CLK,COUNT,/CS,SDATA
//   1,0,0,0,0,1,0
#include <charconv>
#include <cstring>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

namespace {

// A field of the header: quoted when it holds a comma, a quote mark or a line break (each quote mark
// doubled); each byte from 0x80 up as its Latin-1 character in UTF-8.
std::string csv_field(std::string_view text) {
  std::string field;
  for (char c : utf8_of_latin1(text)) {
    if (c == '"') field += '"';
    field += c;
  }
  return text.find_first_of(",\"\r\n") != std::string_view::npos ? '"' + field + '"' : field;
}

}  // namespace

void write_csv(const Capture& capture, const Options& options, std::string_view, Sink& sink) {
  const MeasurementCapture& measurement = capture.measurements[options.reference ? 1 : 0];
  const SampleView view(measurement, options.kind);
  std::string header = "sample";
  if (!options.unit.empty()) header += ",time_" + options.unit;
  const std::vector<Trigger> marks = triggers(measurement, view, options.kind);
  for (const Trigger& t : marks) header += "," + trigger_name(t, marks);
  std::vector<int> channels;             // without -l: the channels, one column each
  std::vector<std::vector<int>> labels;  // with -l: each label's channels
  if (options.labels) {
    for (const LabelCapture& label : capture.labels) {
      std::vector<int> shown = shown_channels(label, view);
      if (shown.empty()) continue;
      header += "," + csv_field(label_name(label));
      labels.push_back(std::move(shown));
    }
  } else {
    for (int pod : view.pods()) {
      for (int bit = 0; bit < 16; ++bit) {
        channels.push_back(16 * pod + bit);
        header += ",ch" + std::to_string(16 * pod + bit);
      }
    }
  }
  header += "\r\n";
  sink.append(header);
  // The most that one row writes: its number and time, and a column of 21 characters at most for each.
  const size_t bound = 64 + 2 * (marks.size() + channels.size()) + 22 * labels.size();
  for (size_t i = 0; i < view.count(); ++i) {
    char* w = sink.room(bound);
    w = std::to_chars(w, w + 24, i + 1).ptr;
    if (!options.unit.empty()) {
      *w++ = ',';
      w = std::to_chars(w, w + 24, i * options.period).ptr;
    }
    for (const Trigger& t : marks) {
      *w++ = ',';
      *w++ = t.index == i ? '1' : '0';
    }
    int pod = -1;
    unsigned word = 0;
    for (int channel : channels) {
      if (channel / 16 != pod) {
        pod = channel / 16;
        word = view.word(pod, i);
      }
      *w++ = ',';
      *w++ = static_cast<char>('0' + ((word >> (channel % 16)) & 1));
    }
    for (const std::vector<int>& label : labels) {
      uint64_t value = 0;
      for (int channel : label) value = value << 1 | (view.bit(channel, i) ? 1 : 0);
      *w++ = ',';
      w = std::to_chars(w, w + 21, value).ptr;
    }
    *w++ = '\r';
    *w++ = '\n';
    sink.done(w);
  }
}

}  // namespace kvfile

// The sigrok session file (-fs), version 2 of its format: a ZIP archive of
//
//   version        the text "2"
//   metadata       [global] sigrok version=...; [device 1] capturefile=logic-1, total probes=, samplerate=
//                  (with -t), total analog=0, probe1= ..., unitsize=
//   logic-1-1 ...  the samples: unitsize bytes each, little-endian, probe 1 in bit 0; whole samples in
//                  chunks of at most 1 MiB
//
// The probes are the channels of the pods that hold samples of the kind, pod by pod, named chN; with -l a
// channel that a label covers takes the label's name (the first label that covers it): a 1-bit label its
// name as it stands in the file, a wider one its name and the bit's index from 0 at the lowest channel;
// the names in UTF-8 and escaped as the key file of the metadata wants them.
// A name that an earlier probe has keeps chN. After the channels a probe "trigger" for each analyzer whose
// trigger sample lies among the samples ("trigger_<analyzer>" when there are two), low before that sample
// and high from it on: the format has no trigger of its own.
#include <algorithm>
#include <cmath>
#include <set>

#include "kvfile/outputs/conversion.h"
#include "kvfile/outputs/zip.h"

namespace kvfile {

namespace {

constexpr size_t kChunk = size_t{1} << 20;

// The sample rate in hertz of a period, the nearest whole number, at least 1.
uint64_t rate_of(const Options& options) {
  double seconds = static_cast<double>(options.period);
  for (const char* unit : {"ms", "us", "ns"}) {
    seconds /= 1000;
    if (options.unit == unit) break;
  }
  if (options.unit == "s") seconds = static_cast<double>(options.period);
  return std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(1 / seconds)));
}

// A probe's name as a value of the metadata, a key file that sigrok reads with GLib: UTF-8 (the file's
// bytes from 0x80 up as Latin-1), with the escapes that its reader takes back: \\ for a backslash, \n, \t
// and \r, and \s for each blank that begins the name (the reader drops the blanks before a value).
std::string key_file_value(std::string_view name) {
  std::string value;
  bool leading = true;
  for (char c : utf8_of_latin1(name)) {
    leading = leading && c == ' ';
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += leading ? std::string("\\s") : std::string(1, c);
    }
  }
  return value;
}

}  // namespace

void write_session(const Capture& capture, const Options& options, std::string_view, Sink& sink) {
  const MeasurementCapture& measurement = capture.measurements[options.reference ? 1 : 0];
  const SampleView view(measurement, options.kind);
  std::vector<int> channels;
  for (int pod : view.pods()) {
    for (int bit = 0; bit < 16; ++bit) channels.push_back(16 * pod + bit);
  }
  std::vector<std::string> names(kChannels);
  if (options.labels) {
    for (const LabelCapture& label : capture.labels) {
      std::vector<int> shown = shown_channels(label, view);
      std::vector<int> low_first = shown;
      std::sort(low_first.begin(), low_first.end());
      for (size_t k = 0; k < low_first.size(); ++k) {
        std::string& name = names[static_cast<size_t>(low_first[k])];
        if (name.empty()) name = label_name(label) + (shown.size() > 1 ? std::to_string(k) : "");
      }
    }
  }
  std::set<std::string> taken;
  for (int channel : channels) {
    std::string& name = names[static_cast<size_t>(channel)];
    if (name.empty() || !taken.insert(name).second) name = "ch" + std::to_string(channel);
    taken.insert(name);
  }

  // After the channels, a probe for each trigger: low up to the trigger sample, high from there on.
  const std::vector<Trigger> marks = triggers(measurement, view, options.kind);
  std::vector<std::string> probes;
  for (int channel : channels) probes.push_back(names[static_cast<size_t>(channel)]);
  for (const Trigger& t : marks) {
    std::string name = trigger_name(t, marks);
    while (!taken.insert(name).second) name += "_";
    probes.push_back(name);
  }
  const size_t unitsize = (probes.size() + 7) / 8;
  std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
  metadata += "total probes=" + std::to_string(probes.size()) + "\n";
  if (!options.unit.empty()) metadata += "samplerate=" + std::to_string(rate_of(options)) + "\n";
  metadata += "total analog=0\n";
  for (size_t k = 0; k < probes.size(); ++k)
    metadata += "probe" + std::to_string(k + 1) + "=" + key_file_value(probes[k]) + "\n";
  metadata += "unitsize=" + std::to_string(unitsize) + "\n";

  ZipWriter zip(sink);
  zip.add("version", "2");
  zip.add("metadata", metadata);
  const size_t per_chunk = kChunk / unitsize;
  std::string chunk;
  for (size_t first = 0, number = 1; first < view.count(); first += per_chunk, ++number) {
    const size_t last = std::min(view.count(), first + per_chunk);
    chunk.assign((last - first) * unitsize, '\0');
    for (size_t i = first; i < last; ++i) {
      char* unit = chunk.data() + (i - first) * unitsize;
      for (size_t k = 0; k < view.pods().size(); ++k) {
        const unsigned word = view.word(view.pods()[k], i);
        unit[2 * k] = static_cast<char>(word & 0xFF);
        unit[2 * k + 1] = static_cast<char>(word >> 8);
      }
      for (size_t k = 0; k < marks.size(); ++k) {
        const size_t bit = channels.size() + k;
        if (i >= marks[k].index) unit[bit / 8] = static_cast<char>(unit[bit / 8] | 1 << (bit % 8));
      }
    }
    zip.add("logic-1-" + std::to_string(number), chunk);
  }
  zip.finish();
}

}  // namespace kvfile

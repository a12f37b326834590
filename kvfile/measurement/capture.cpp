// What a capture holds: the kind of samples shown without -k, and the words that tell a user which
// measurements and kinds of samples the file holds.
#include "kvfile/measurement/capture.h"

#include <algorithm>

namespace kvfile {

int first_kind(const Capture& capture, bool new_measurement, bool reference) {
  for (int kind = 0; kind < kKinds; ++kind) {
    // The lower kind number wins even when only one of the two measurements holds it: with both
    // flags set, state in the new one and timing in the reference one give 0, so the new one may
    // hold nothing of the returned kind.
    if ((new_measurement && capture.measurements[0].holds(kind)) ||
        (reference && capture.measurements[1].holds(kind)))
      return kind;
  }
  return -1;
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// The kinds of samples that a measurement holds: "timing", "timing and state"; empty when none.
std::string kinds_held(const MeasurementCapture& measurement) {
  std::vector<std::string> kinds;
  for (int kind = 0; kind < kKinds; ++kind) {
    if (measurement.holds(kind)) kinds.emplace_back(kKindNames[kind]);
  }
  return listed(kinds);
}

}  // namespace

std::string holdings(const Capture& capture) {
  std::vector<std::string> parts;
  for (size_t m = 0; m < capture.measurements.size(); ++m) {
    const MeasurementCapture& measurement = capture.measurements[m];
    if (!measurement.read || !measurement.present) continue;
    const std::string kinds = kinds_held(measurement);
    if (kinds.empty()) continue;
    parts.push_back(kinds + " samples in the " + kMeasurementNames[m] + " measurement");
  }
  if (parts.empty()) return "the file holds no samples";
  return "the file holds " + listed(parts);
}

std::string left_out(const Capture& capture, size_t measurement, int kind) {
  const MeasurementCapture& m = capture.measurements[measurement];
  std::string text = std::string("The ") + kMeasurementNames[measurement] + " measurement is left out: ";
  if (!m.present) return text + "the file holds none";
  const std::string kinds = kinds_held(m);
  if (kinds.empty()) return text + "it holds no samples";
  // Reached only when some kind is held. The wording is true only if the caller has found that the
  // measurement lacks this kind, since that is not checked here; kind also indexes the names, so
  // -1 must not come this far.
  return text + "it holds no " + kKindNames[kind] + " samples, only " + kinds + " samples";
}

// The view keeps pointers into the measurement's sample vectors, so the measurement must outlive
// it. A kind of -1, as first_kind returns for no samples, gives a view with no pods and a count of
// 0.
SampleView::SampleView(const MeasurementCapture& measurement, int kind) {
  for (int p = 0; p < kPods && kind >= 0; ++p) {
    const PodCapture& pod = measurement.pods[static_cast<size_t>(p)];
    // Passing holds() means the vector is not empty, which word() relies on when it takes the last
    // index as size() - 1.
    if (!pod.holds(kind)) continue;
    pods_.push_back(p);
    samples_[static_cast<size_t>(p)] = &pod.samples[static_cast<size_t>(kind)];
    count_ = std::max(count_, pod.samples[static_cast<size_t>(kind)].size());
  }
}

std::vector<Trigger> triggers(const MeasurementCapture& measurement, const SampleView& view, int kind) {
  std::vector<Trigger> found;
  for (int a = 1; a <= 2; ++a) {
    size_t samples = 0;
    for (int p : view.pods()) {
      const PodCapture& pod = measurement.pods[static_cast<size_t>(p)];
      // The kind must be the one the view was built with. A pod with a connection above 2 can be
      // in the view but matches neither analyzer.
      if (pod.connection == static_cast<unsigned>(a - 1))
        samples = std::max(samples, pod.samples[static_cast<size_t>(kind)].size());
    }
    const StatusCapture& status = measurement.analyzers[static_cast<size_t>(a - 1)].status[kind == 1 ? 1 : 0];
    // The lower bound keeps out 0, which would wrap to a huge index below. With 5 samples, trigger
    // 5 gives index 4 and trigger 6 gives none.
    if (status.present && status.trigger_smpnr >= 1 && static_cast<size_t>(status.trigger_smpnr) <= samples)
      found.push_back({a, static_cast<size_t>(status.trigger_smpnr - 1)});
  }
  return found;
}

std::string trigger_name(const Trigger& trigger, const std::vector<Trigger>& all) {
  return all.size() == 1 ? "trigger" : "trigger_" + std::to_string(trigger.analyzer);
}

std::vector<int> shown_channels(const LabelCapture& label, const SampleView& view) {
  std::vector<int> channels;
  for (int channel : label.channels) {
    // Stored channels 17, 16, 17 with pod 2 shown give 17, 16: the first occurrence keeps its
    // place.
    if (view.shows(channel) && std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  }
  return channels;
}

std::string label_name(const LabelCapture& label) {
  return label.name.empty() ? "label_" + std::to_string(label.number) : label.name;
}

std::string utf8_of_latin1(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes 0xC3
      // 0xA9.
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace kvfile

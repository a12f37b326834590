// What a capture holds: the kind of samples shown without -k, and the words that tell a user which
// measurements and kinds of samples the file holds.
#include "mfconv/capture.h"

#include <algorithm>

namespace mfconv {

// The outer loop runs over kinds, so the lower kind wins whichever measurement holds it: glitch in
// the new one and state in the reference one give 1, state.
int first_kind(const Capture& capture, bool new_measurement, bool reference) {
  for (int kind = 0; kind < kKinds; ++kind) {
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
    // The last word is tested first, so two words get only " and " and a single word gets no
    // separator.
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

std::string holdings(const Capture& capture) {
  std::vector<std::string> parts;
  for (size_t m = 0; m < capture.measurements.size(); ++m) {
    const MeasurementCapture& measurement = capture.measurements[m];
    if (!measurement.read || !measurement.present) continue;
    std::vector<std::string> kinds;
    for (int kind = 0; kind < kKinds; ++kind) {
      if (measurement.holds(kind)) kinds.emplace_back(kKindNames[kind]);
    }
    // A measurement that is present but has no samples to show is left out, so it cannot add a
    // part with no kinds.
    if (kinds.empty()) continue;
    parts.push_back(listed(kinds) + " samples in the " + kMeasurementNames[m] + " measurement");
  }
  if (parts.empty()) return "the file holds no samples";
  return "the file holds " + listed(parts);
}

SampleView::SampleView(const MeasurementCapture& measurement, int kind) {
  // A kind of -1, as first_kind returns for none, must not index the arrays; it leaves the view
  // empty with a count of 0.
  for (int p = 0; p < kPods && kind >= 0; ++p) {
    const PodCapture& pod = measurement.pods[static_cast<size_t>(p)];
    if (!pod.holds(kind)) continue;
    pods_.push_back(p);
    // The view points into the measurement, which must outlive it with its sample vectors
    // unchanged. Pods skipped above keep a null pointer, which shows() tests.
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
      if (pod.connection == static_cast<unsigned>(a - 1))
        samples = std::max(samples, pod.samples[static_cast<size_t>(kind)].size());
    }
    // Only state samples use status 1; timing and glitch both use status 0.
    const StatusCapture& status = measurement.analyzers[static_cast<size_t>(a - 1)].status[kind == 1 ? 1 : 0];
    // The test for at least 1 comes before the cast, which would turn a negative number into a
    // huge one. With 5 samples, trigger 5 gives index 4 and trigger 6 is dropped.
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
    // The first occurrence keeps its place: 5, 3, 5 gives 5, 3.
    if (view.shows(channel) && std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  }
  return channels;
}

std::string label_name(const LabelCapture& label) {
  return label.name.empty() ? "label_" + std::to_string(label.number) : label.name;
}

}  // namespace mfconv

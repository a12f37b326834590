// The summary (-fi): what a file holds, in a few lines: its version and instrument, each measurement with
// its date, its pods with their analyzer and the count of samples of each kind, each analyzer's mode with
// the trigger sample and the number of measured samples, and the labels with their channels. The text is
// UTF-8: the bytes of the labels' names from 0x80 up are Latin-1 characters.
//
//   File version 4, KV6045 200Mhz 4 Pods
//   New measurement: May 18, 2001 21:35:28, KV6045 200Mhz 4 Pods
//     pod 1: analyzer 1, 5 state samples
//     pods 5, 6: not assigned
//     analyzer 2: TIMING; timing trigger at sample 17 of 64 measured
//   Reference measurement: none
//   Labels of analyzer 2: CLK (48), COUNT (52-49), /CS (53), SDATA (54)
#include <string>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

namespace {

// Channel numbers as the label holds them, runs of three or more that step by one as "first-last".
std::string channel_list(const std::vector<int>& channels) {
  std::string text;
  for (size_t i = 0; i < channels.size();) {
    size_t end = i + 1;
    const int step = end < channels.size() ? channels[end] - channels[i] : 0;
    if (step == 1 || step == -1) {
      while (end < channels.size() && channels[end] - channels[end - 1] == step) ++end;
    }
    if (!text.empty()) text += ",";
    if (end - i >= 3) {
      text += std::to_string(channels[i]) + "-" + std::to_string(channels[end - 1]);
    } else {
      end = i + 1;
      text += std::to_string(channels[i]);
    }
    i = end;
  }
  return text;
}

std::string connection_name(unsigned connection) {
  if (connection < 2) return "analyzer " + std::to_string(connection + 1);
  return "connection " + std::to_string(connection);
}

void measurement_lines(const MeasurementCapture& m, const std::string& title, std::string& out) {
  if (!m.present) {
    out += title + ": none\n";
    return;
  }
  out += title + ": " + m.date + ", " + m.model + "\n";
  std::string unassigned;
  for (size_t p = 0; p < m.pods.size(); ++p) {
    const PodCapture& pod = m.pods[p];
    const std::string name = "pod " + std::to_string(p + 1);
    if (!pod.assigned()) {
      unassigned += (unassigned.empty() ? "" : ", ") + std::to_string(p + 1);
      continue;
    }
    std::string counts;
    for (size_t k = 0; k < pod.samples.size(); ++k) {
      if (pod.samples[k].empty()) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(pod.samples[k].size()) + " " + kKindNames[k] +
                (pod.samples[k].size() == 1 ? " sample" : " samples");
    }
    out += "  " + name + ": " + connection_name(pod.connection) + ", " +
           (counts.empty() ? "no samples" : counts) + "\n";
  }
  if (!unassigned.empty()) {
    out +=
        (unassigned.find(',') == std::string::npos ? "  pod " : "  pods ") + unassigned + ": not assigned\n";
  }
  for (size_t a = 0; a < m.analyzers.size(); ++a) {
    const AnalyzerCapture& analyzer = m.analyzers[a];
    out += "  analyzer " + std::to_string(a + 1) + ": " + analyzer.mode;
    constexpr const char* kStatusKinds[] = {"timing", "state"};
    for (size_t k = 0; k < analyzer.status.size(); ++k) {
      const StatusCapture& status = analyzer.status[k];
      if (!status.present) continue;
      out += std::string("; ") + kStatusKinds[k] + " trigger at sample " +
             std::to_string(status.trigger_smpnr) + " of " + std::to_string(status.meas_samples) +
             " measured";
    }
    out += "\n";
  }
}

}  // namespace

void write_summary(const Capture& capture, const Options&, std::string_view, Sink& sink) {
  std::string out = "File version " + std::to_string(capture.version) + ", " + capture.instrument + "\n";
  measurement_lines(capture.measurements[0], "New measurement", out);
  measurement_lines(capture.measurements[1], "Reference measurement", out);
  for (int a = 1; a <= 2; ++a) {
    std::string labels;
    for (const LabelCapture& label : capture.labels) {
      if (label.analyzer != a) continue;
      labels += (labels.empty() ? "" : ", ") + utf8_of_latin1(label_name(label)) + " (" +
                (label.channels.empty() ? "no channels" : channel_list(label.channels)) + ")";
    }
    out += "Labels of analyzer " + std::to_string(a) + ": " + (labels.empty() ? "none" : labels) + "\n";
  }
  sink.append(out);
}

}  // namespace kvfile

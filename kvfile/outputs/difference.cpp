// The difference report (-fd): the new measurement against the reference, channel by channel, in the
// samples of one kind (-k, or the first kind that either measurement holds).
//
//   Timing samples of the new measurement (May 18, 2001 21:35:28) against the reference (May 18, ...)
//   64 samples in both, channels 48-63
//   ch48: 1 sample differs: 10
//   ch54: 4 samples differ: 45, 46, 47, 48
//   2 of 16 channels differ
//
// It says so plainly when the two are the same, when a measurement is absent or holds no samples of the
// kind, when the pods with samples differ (only the pods in both are compared) and when one measurement
// has more samples (only the samples in both are compared). Samples are numbered from 1, as the listing
// numbers them.
#include <algorithm>
#include <array>
#include <bit>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

namespace {

constexpr size_t kFirstFew = 8;  // the sample numbers listed for a channel

std::string pod_list(const std::vector<int>& pods) {
  std::string text = pods.size() == 1 ? "pod " : "pods ";
  for (size_t k = 0; k < pods.size(); ++k) text += (k > 0 ? ", " : "") + std::to_string(pods[k] + 1);
  return text;
}

std::string samples_word(size_t n) {
  return std::to_string(n) + (n == 1 ? " sample" : " samples");
}

}  // namespace

void write_difference(const Capture& capture, const Options& options, std::string_view, Sink& sink) {
  const MeasurementCapture& fresh = capture.measurements[0];
  const MeasurementCapture& reference = capture.measurements[1];
  std::string out;
  if (!fresh.present || !reference.present) {
    out = std::string("The file holds ") +
          (fresh.present || reference.present ? "no " : "neither a new nor a ") +
          (fresh.present       ? "reference"
           : reference.present ? "new"
                               : "reference") +
          " measurement: there is nothing to compare.\n";
    sink.append(out);
    return;
  }
  if (options.kind < 0) {
    sink.append("Neither measurement holds samples: there is nothing to compare.\n");
    return;
  }
  std::string kind = kKindNames[options.kind];
  kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
  const SampleView a(fresh, options.kind);
  const SampleView b(reference, options.kind);
  out = kind + " samples of the new measurement (" + fresh.date + ") against the reference (" +
        reference.date + ")\n";
  if (a.pods().empty() || b.pods().empty()) {
    out += a.pods().empty() && b.pods().empty() ? std::string("Neither measurement holds")
           : a.pods().empty()                   ? std::string("The new measurement holds no")
                                                : std::string("The reference measurement holds no");
    out += std::string(" ") + kKindNames[options.kind] + " samples: there is nothing to compare.\n";
    sink.append(out);
    return;
  }
  std::vector<int> both, only_new, only_ref;
  for (int p : a.pods()) {
    (std::find(b.pods().begin(), b.pods().end(), p) != b.pods().end() ? both : only_new).push_back(p);
  }
  for (int p : b.pods()) {
    if (std::find(a.pods().begin(), a.pods().end(), p) == a.pods().end()) only_ref.push_back(p);
  }
  const size_t n = std::min(a.count(), b.count());
  out += (a.count() == b.count()
              ? samples_word(n) + " in both"
              : samples_word(a.count()) + " in the new, " + samples_word(b.count()) +
                    " in the reference measurement, the first " + std::to_string(n) + " compared");
  if (!both.empty()) {
    out += ", channels " + std::to_string(16 * both.front()) + "-" + std::to_string(16 * both.back() + 15);
    if (both.size() > 1 && both.back() - both.front() + 1 != static_cast<int>(both.size())) {
      out += " of " + pod_list(both);
    }
  }
  out += "\n";
  if (!only_new.empty()) out += pod_list(only_new) + ": samples in the new measurement only, not compared\n";
  if (!only_ref.empty())
    out += pod_list(only_ref) + ": samples in the reference measurement only, not compared\n";
  if (both.empty()) {
    out += "No pod holds samples in both: there is nothing to compare.\n";
    sink.append(out);
    return;
  }
  size_t differing = 0;
  for (int p : both) {
    std::array<size_t, 16> count{};
    std::array<std::vector<size_t>, 16> first;
    for (size_t i = 0; i < n; ++i) {
      for (unsigned bits = a.word(p, i) ^ b.word(p, i); bits != 0; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        if (count[static_cast<size_t>(bit)]++ < kFirstFew) first[static_cast<size_t>(bit)].push_back(i + 1);
      }
    }
    for (size_t bit = 0; bit < 16; ++bit) {
      if (count[bit] == 0) continue;
      ++differing;
      out += "ch" + std::to_string(16 * p + static_cast<int>(bit)) + ": " + samples_word(count[bit]) +
             (count[bit] == 1 ? " differs: " : " differ: ");
      for (size_t k = 0; k < first[bit].size(); ++k)
        out += (k > 0 ? ", " : "") + std::to_string(first[bit][k]);
      if (count[bit] > first[bit].size()) out += ", ...";
      out += "\n";
    }
  }
  const size_t channels = 16 * both.size();
  if (differing == 0) {
    out += "The two are the same: no sample of the " + std::to_string(channels) + " channels differs.\n";
  } else {
    out += std::to_string(differing) + " of " + std::to_string(channels) + " channels differ\n";
  }
  sink.append(out);
}

}  // namespace kvfile

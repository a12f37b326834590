// The VCD of a capture: one 1-bit wire per channel of every pod that holds samples of the chosen kind, in a
// scope per pod; in a scope per analyzer a 1-bit wire "trigger" that rises at the analyzer's trigger
// sample (files of versions 3 and 4, where the trigger sample lies among the samples) and with -l the
// labels as vector wires. With -mb both measurements, each in a scope "new" or "ref" with its pods and
// analyzers below. Sample i
// (from 0 here) stands at i x period; the dump ends one period after the last sample. The time scale is
// the coarsest of 1, 10 or 100 units that divides the period.
//
//   $date June 15, 1992 12:34:56 $end
//   $version KV6040/KV6045 - Measurement File Conversion Utility, Version 1.0 $end
//   $comment ... $end                  the sample period (when not given), each analyzer's acquisition
//   $timescale 10 ns $end                 -t10ns: a sample lasts one tick
//   $scope module pod1 $end $var wire 1 ! ch0 $end ... $upscope $end
//   $enddefinitions $end
//   #0 0! 1" ...                       every wire's first value, then its changes
//
// Every comment stands in the header: readers of VCD take no comment among the value changes.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <set>

#include "kvfile/outputs/conversion.h"

namespace mfconv {

namespace {

// Identifier codes: the printable characters '!' to '~', one or more of them.
std::string identifier(size_t index) {
  std::string id;
  do {
    id += static_cast<char>('!' + index % 94);
    index /= 94;
  } while (index != 0);
  return id;
}

// A label's name as a VCD identifier: every character outside A-Z, a-z, 0-9 and '_' becomes '_'.
std::string wire_name(const LabelCapture& label) {
  std::string name = label.name;
  for (char& c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) c = '_';
  }
  if (name.empty()) name = "label_" + std::to_string(label.number);
  return name;
}

struct Vector {
  std::string id;
  std::vector<int> channels;  // the highest channel first, the most significant bit
};

}  // namespace

void write_vcd(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink) {
  const int kind = options.kind;
  // The measurements shown: the chosen one, or with -mb both, each in a scope of its own.
  struct Shown {
    const MeasurementCapture* measurement;
    const char* scope;
    const char* title;
    SampleView view;
  };
  std::vector<Shown> shown;
  if (options.both) {
    for (size_t m = 0; m < 2; ++m) {
      const MeasurementCapture& measurement = capture.measurements[m];
      shown.push_back(
          {&measurement, m == 0 ? "new" : "ref", m == 0 ? "new " : "ref ", SampleView(measurement, kind)});
    }
  } else {
    const MeasurementCapture& measurement = capture.measurements[options.reference ? 1 : 0];
    shown.push_back({&measurement, nullptr, "", SampleView(measurement, kind)});
  }
  std::string out;
  out += "$date\n\t" + shown.front().measurement->date + "\n$end\n";
  out += "$version\n\t";
  out += version_line;
  out += "\n$end\n";
  if (options.unit.empty()) {
    out += "$comment\n\tThe times count samples: the file does not record the sample period.\n$end\n";
  }
  if (options.both) out += "$comment\n\tref: " + capture.measurements[1].date + "\n$end\n";
  for (const Shown& s : shown) {
    for (size_t a = 0; a < s.measurement->analyzers.size(); ++a) {
      const AnalyzerCapture& analyzer = s.measurement->analyzers[a];
      out += std::string("$comment\n\t") + s.title + "analyzer_" + std::to_string(a + 1) + ": acq_mode " +
             analyzer.mode;
      for (size_t k = 0; k < analyzer.status.size(); ++k) {
        const StatusCapture& status = analyzer.status[k];
        if (!status.present) continue;
        out += std::string("; ") + kKindNames[k] + "_acq_status: trigger_smpnr " +
               std::to_string(status.trigger_smpnr) + ", #_meas_samples " +
               std::to_string(status.meas_samples);
      }
      out += "\n$end\n";
    }
  }
  // The coarsest tick of 1, 10 or 100 units that divides the period, so that readers that take the
  // tick for the sample period (sigrok-cli, PulseView) find the true rate.
  const uint64_t scale = options.period % 100 == 0 ? 100 : options.period % 10 == 0 ? 10 : 1;
  const uint64_t ticks = options.period / scale;
  out += "$timescale " + std::to_string(scale) + " " +
         (options.unit.empty() ? std::string("ns") : options.unit) + " $end\n";

  // The wires of the channels, pod by pod; a channel is known by its key: 96 x the shown measurement +
  // its number.
  const size_t keys = shown.size() * kChannels;
  std::vector<std::string> channel_id(keys);
  std::vector<const std::vector<uint16_t>*> pods;  // the samples of the pods with wires
  std::vector<int> pod_keys;                       // the key of each pod's channel 0
  size_t ids = 0;
  size_t samples = 0;
  std::vector<Vector> vectors;
  struct Marker {
    std::string id;
    size_t index;
  };
  std::vector<Marker> markers;  // the trigger wires
  for (size_t m = 0; m < shown.size(); ++m) {
    const Shown& s = shown[m];
    if (s.view.pods().empty()) continue;
    if (s.scope != nullptr) out += std::string("$scope module ") + s.scope + " $end\n";
    const int base = static_cast<int>(m) * kChannels;
    for (int p : s.view.pods()) {
      pods.push_back(&s.measurement->pods[static_cast<size_t>(p)].samples[static_cast<size_t>(kind)]);
      pod_keys.push_back(base + 16 * p);
      samples = std::max(samples, pods.back()->size());
      out += "$scope module pod" + std::to_string(p + 1) + " $end\n";
      for (int bit = 0; bit < 16; ++bit) {
        int channel = 16 * p + bit;
        std::string& id = channel_id[static_cast<size_t>(base + channel)];
        id = identifier(ids++);
        out += "$var wire 1 " + id + " ch" + std::to_string(channel) + " $end\n";
      }
      out += "$upscope $end\n";
    }
    // Each analyzer's trigger and, with -l, its labels: each channel with a wire once, the highest first.
    const std::vector<Trigger> found = triggers(*s.measurement, s.view, kind);
    for (int a = 1; a <= 2; ++a) {
      bool scope = false;
      auto open_scope = [&] {
        if (!scope) out += "$scope module analyzer_" + std::to_string(a) + " $end\n";
        scope = true;
      };
      std::set<std::string> names;  // the wires' names in the scope
      for (const Trigger& t : found) {
        if (t.analyzer != a) continue;
        open_scope();
        markers.push_back({identifier(ids++), t.index});
        names.insert("trigger");
        out += "$var wire 1 " + markers.back().id + " trigger $end\n";
      }
      for (const LabelCapture& label : options.labels ? capture.labels : std::vector<LabelCapture>{}) {
        if (label.analyzer != a) continue;
        Vector v;
        for (int channel : label.channels) {
          if (s.view.shows(channel)) v.channels.push_back(base + channel);
        }
        std::sort(v.channels.begin(), v.channels.end(), std::greater<>());
        v.channels.erase(std::unique(v.channels.begin(), v.channels.end()), v.channels.end());
        if (v.channels.empty()) continue;
        open_scope();
        v.id = identifier(ids++);
        size_t width = v.channels.size();
        // Labels of the same name (after the sanitising) are told apart by a suffix: "_2", "_3"...
        std::string name = wire_name(label);
        for (int k = 2; !names.insert(name).second; ++k) name = wire_name(label) + "_" + std::to_string(k);
        out += "$var wire " + std::to_string(width) + " " + v.id + " " + name;
        if (width > 1) out += " [" + std::to_string(width - 1) + ":0]";
        out += " $end\n";
        vectors.push_back(std::move(v));
      }
      if (scope) out += "$upscope $end\n";
    }
    if (s.scope != nullptr) out += "$upscope $end\n";
  }
  out += "$enddefinitions $end\n";

  // The value of a channel at sample i: a pod past its last sample keeps its last value.
  auto word_at = [&](size_t p, size_t i) -> unsigned {
    const std::vector<uint16_t>& s = *pods[p];
    return s[std::min(i, s.size() - 1)];
  };
  // For each vector the bits of its channels in each pod with wires, so that only the vectors whose
  // channels change are looked at.
  std::vector<unsigned> vector_masks(vectors.size() * pods.size(), 0);  // vector k, pod p: [k x pods + p]
  std::vector<std::pair<size_t, unsigned>> bit_of(keys);                // key -> (pod with wires, bit mask)
  for (size_t p = 0; p < pods.size(); ++p) {
    for (int bit = 0; bit < 16; ++bit) bit_of[static_cast<size_t>(pod_keys[p] + bit)] = {p, 1u << bit};
  }
  // Each vector's bits as (pod with wires, bit), all vectors in one row: vector k from bit_start[k].
  std::vector<std::pair<unsigned, unsigned>> vector_bits;
  std::vector<size_t> bit_start;
  for (size_t k = 0; k < vectors.size(); ++k) {
    bit_start.push_back(vector_bits.size());
    for (int key : vectors[k].channels) {
      auto [p, mask] = bit_of[static_cast<size_t>(key)];
      vector_masks[k * pods.size() + p] |= mask;
      vector_bits.emplace_back(static_cast<unsigned>(p), static_cast<unsigned>(std::countr_zero(mask)));
    }
  }
  bit_start.push_back(vector_bits.size());
  std::vector<unsigned> now(pods.size()), changed(pods.size());
  sink.append(out);
  // The line of each wire's change, its value left open: "?<id>\n" in a word of 8 characters (the
  // identifiers of the wires, 192 at most, have one or two), copied whole, its length counting.
  struct Change {
    std::array<char, 8> text{};
    size_t length = 0;
  };
  std::vector<Change> change_of(keys);
  for (size_t c = 0; c < change_of.size(); ++c) {
    const std::string& id = channel_id[c];
    if (id.empty()) continue;
    std::copy(id.begin(), id.end(), change_of[c].text.begin() + 1);
    change_of[c].text[id.size() + 1] = '\n';
    change_of[c].length = id.size() + 2;
  }
  // The most that the wires of one sample write: its time and every wire changing.
  const size_t bound = 32 + pods.size() * 16 * 8 + markers.size() * 8;
  for (size_t i = 0; i < samples; ++i) {
    bool any = false;
    for (size_t p = 0; p < pods.size(); ++p) {
      now[p] = word_at(p, i);
      changed[p] = i == 0 ? 0xFFFF : now[p] ^ word_at(p, i - 1);
      any = any || changed[p] != 0;
    }
    for (const Marker& marker : markers) any = any || marker.index == i;
    // A sample that changes nothing writes nothing, not even its time (a vector changes only with a wire).
    if (!any) continue;
    char* w = sink.room(bound);
    *w++ = '#';
    w = std::to_chars(w, w + 24, i * ticks).ptr;
    *w++ = '\n';
    for (size_t p = 0; p < pods.size(); ++p) {
      for (unsigned bits = changed[p]; bits != 0; bits &= bits - 1) {
        int bit = std::countr_zero(bits);
        const Change& change = change_of[static_cast<size_t>(pod_keys[p] + bit)];
        std::memcpy(w, change.text.data(), 8);
        *w = (now[p] >> bit) & 1 ? '1' : '0';
        w += change.length;
      }
    }
    // A trigger wire is low up to its sample and high from there on.
    for (const Marker& marker : markers) {
      if (i != 0 && marker.index != i) continue;
      *w++ = marker.index == i ? '1' : '0';
      for (char c : marker.id) *w++ = c;
      *w++ = '\n';
    }
    sink.done(w);
    for (size_t k = 0; k < vectors.size(); ++k) {
      bool moved = false;
      const unsigned* masks = &vector_masks[k * pods.size()];
      for (size_t p = 0; p < pods.size() && !moved; ++p) moved = (masks[p] & changed[p]) != 0;
      if (!moved) continue;
      const Vector& v = vectors[k];
      const bool wide = v.channels.size() > 1;
      w = sink.room(v.channels.size() + v.id.size() + 4);
      if (wide) *w++ = 'b';
      for (size_t b = bit_start[k]; b < bit_start[k + 1]; ++b) {
        *w++ = static_cast<char>('0' + ((now[vector_bits[b].first] >> vector_bits[b].second) & 1));
      }
      if (wide) *w++ = ' ';
      for (char c : v.id) *w++ = c;  // a few characters: no call to a copy
      *w++ = '\n';
      sink.done(w);
    }
  }
  char* w = sink.room(32);
  *w++ = '#';
  w = std::to_chars(w, w + 24, samples * ticks).ptr;
  *w++ = '\n';
  sink.done(w);
}

}  // namespace mfconv

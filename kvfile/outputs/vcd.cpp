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

namespace kvfile {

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

// A trigger wire: its identifier and the sample at which it rises.
struct Marker {
  std::string id;
  size_t index;
};

// A measurement the VCD shows: the chosen one, or with -mb each of both in a scope of its own.
struct Shown {
  const MeasurementCapture* measurement;
  const char* scope;  // nullptr: no scope of its own
  const char* title;  // before the names of its analyzers in the comments
  SampleView view;
};

std::vector<Shown> shown_measurements(const Capture& capture, const Options& options) {
  std::vector<Shown> shown;
  if (options.both) {
    for (size_t m = 0; m < 2; ++m) {
      const MeasurementCapture& measurement = capture.measurements[m];
      shown.push_back({&measurement, m == 0 ? "new" : "ref", m == 0 ? "new " : "ref ",
                       SampleView(measurement, options.kind)});
    }
  } else {
    const MeasurementCapture& measurement = capture.measurements[options.reference ? 1 : 0];
    shown.push_back({&measurement, nullptr, "", SampleView(measurement, options.kind)});
  }
  return shown;
}

// The comment of an analyzer: its acquisition mode and each kind's trigger sample and sample count.
void write_analyzer_comment(std::string& out, const Shown& s, size_t a) {
  const AnalyzerCapture& analyzer = s.measurement->analyzers[a];
  out += std::string("$comment\n\t") + s.title + "analyzer_" + std::to_string(a + 1) + ": acq_mode " +
         analyzer.mode;
  for (size_t k = 0; k < analyzer.status.size(); ++k) {
    const StatusCapture& status = analyzer.status[k];
    if (!status.present) continue;
    out += std::string("; ") + kKindNames[k] + "_acq_status: trigger_smpnr " +
           std::to_string(status.trigger_smpnr) + ", #_meas_samples " + std::to_string(status.meas_samples);
  }
  out += "\n$end\n";
}

// The header before the wires: the date, the version, the comments.
void write_header(std::string& out, const Capture& capture, const Options& options,
                  const std::vector<Shown>& shown, std::string_view version_line) {
  out += "$date\n\t" + shown.front().measurement->date + "\n$end\n";
  out += "$version\n\t";
  out += version_line;
  out += "\n$end\n";
  if (options.unit.empty()) {
    out += "$comment\n\tThe times count samples: the file does not record the sample period.\n$end\n";
  }
  if (options.both) out += "$comment\n\tref: " + capture.measurements[1].date + "\n$end\n";
  for (const Shown& s : shown) {
    for (size_t a = 0; a < s.measurement->analyzers.size(); ++a) write_analyzer_comment(out, s, a);
  }
}

// The coarsest tick of 1, 10 or 100 units that divides the period, so that readers that take the tick
// for the sample period (sigrok-cli, PulseView) find the true rate. Returns the ticks of a sample.
uint64_t write_timescale(std::string& out, const Options& options) {
  const uint64_t scale = options.period % 100 == 0 ? 100 : options.period % 10 == 0 ? 10 : 1;
  out += "$timescale " + std::to_string(scale) + " " +
         (options.unit.empty() ? std::string("ns") : options.unit) + " $end\n";
  return options.period / scale;
}

// The wires of the VCD as its header declares them. A channel is known by its key: 96 x the shown
// measurement + its number.
struct Wires {
  std::vector<std::string> channel_id;             // by key; empty for a channel without a wire
  std::vector<const std::vector<uint16_t>*> pods;  // the samples of the pods with wires
  std::vector<int> pod_keys;                       // the key of each pod's channel 0
  std::vector<Vector> vectors;                     // the labels
  std::vector<Marker> markers;                     // the trigger wires
  size_t samples = 0;                              // of the longest pod
  size_t ids = 0;                                  // identifiers given out

  std::string next_id() { return identifier(ids++); }
};

// A scope per pod with samples of the kind, a wire per channel.
void declare_pods(std::string& out, const Shown& s, int base, int kind, Wires& wires) {
  for (int p : s.view.pods()) {
    wires.pods.push_back(&s.measurement->pods[static_cast<size_t>(p)].samples[static_cast<size_t>(kind)]);
    wires.pod_keys.push_back(base + 16 * p);
    wires.samples = std::max(wires.samples, wires.pods.back()->size());
    out += "$scope module pod" + std::to_string(p + 1) + " $end\n";
    for (int bit = 0; bit < 16; ++bit) {
      int channel = 16 * p + bit;
      std::string& id = wires.channel_id[static_cast<size_t>(base + channel)];
      id = wires.next_id();
      out += "$var wire 1 " + id + " ch" + std::to_string(channel) + " $end\n";
    }
    out += "$upscope $end\n";
  }
}

// The vector of a label over the channels with wires, the highest first, each once; none when it has
// none of them.
Vector label_vector(const LabelCapture& label, const Shown& s, int base) {
  Vector v;
  for (int channel : label.channels) {
    if (s.view.shows(channel)) v.channels.push_back(base + channel);
  }
  std::sort(v.channels.begin(), v.channels.end(), std::greater<>());
  v.channels.erase(std::unique(v.channels.begin(), v.channels.end()), v.channels.end());
  return v;
}

// The wire of a label's vector. Labels of the same name (after the sanitising) are told apart by a
// suffix: "_2", "_3"... `names` holds the wires' names in the scope.
void declare_label(std::string& out, const LabelCapture& label, Vector& v, std::set<std::string>& names) {
  size_t width = v.channels.size();
  std::string name = wire_name(label);
  for (int k = 2; !names.insert(name).second; ++k) name = wire_name(label) + "_" + std::to_string(k);
  out += "$var wire " + std::to_string(width) + " " + v.id + " " + name;
  if (width > 1) out += " [" + std::to_string(width - 1) + ":0]";
  out += " $end\n";
}

// The scope of analyzer `a` (1 or 2), when it has a wire: its trigger and, with -l, its labels.
void declare_analyzer(std::string& out, const Capture& capture, const Options& options, const Shown& s,
                      int base, int a, const std::vector<Trigger>& found, Wires& wires) {
  bool scope = false;
  auto open_scope = [&] {
    if (!scope) out += "$scope module analyzer_" + std::to_string(a) + " $end\n";
    scope = true;
  };
  std::set<std::string> names;  // the wires' names in the scope
  for (const Trigger& t : found) {
    if (t.analyzer != a) continue;
    open_scope();
    wires.markers.push_back({wires.next_id(), t.index});
    names.insert("trigger");
    out += "$var wire 1 " + wires.markers.back().id + " trigger $end\n";
  }
  for (const LabelCapture& label : options.labels ? capture.labels : std::vector<LabelCapture>{}) {
    if (label.analyzer != a) continue;
    Vector v = label_vector(label, s, base);
    if (v.channels.empty()) continue;
    open_scope();
    v.id = wires.next_id();
    declare_label(out, label, v, names);
    wires.vectors.push_back(std::move(v));
  }
  if (scope) out += "$upscope $end\n";
}

// Every wire, measurement by measurement: the pods' channels, then each analyzer's trigger and labels.
Wires declare_wires(std::string& out, const Capture& capture, const Options& options,
                    const std::vector<Shown>& shown) {
  Wires wires;
  wires.channel_id.resize(shown.size() * kChannels);
  for (size_t m = 0; m < shown.size(); ++m) {
    const Shown& s = shown[m];
    if (s.view.pods().empty()) continue;
    if (s.scope != nullptr) out += std::string("$scope module ") + s.scope + " $end\n";
    const int base = static_cast<int>(m) * kChannels;
    declare_pods(out, s, base, options.kind, wires);
    const std::vector<Trigger> found = triggers(*s.measurement, s.view, options.kind);
    for (int a = 1; a <= 2; ++a) declare_analyzer(out, capture, options, s, base, a, found, wires);
    if (s.scope != nullptr) out += "$upscope $end\n";
  }
  return wires;
}

// Where the vectors' bits are among the pods with wires, so that only the vectors whose channels change
// are looked at, and their values are read without a lookup by key.
struct VectorBits {
  std::vector<unsigned> masks;                      // vector k, pod p: [k x pods + p]
  std::vector<std::pair<unsigned, unsigned>> bits;  // each vector's (pod with wires, bit), in one row
  std::vector<size_t> start;                        // vector k's bits from start[k] to start[k + 1]
};

VectorBits vector_bits(const Wires& wires) {
  const size_t pods = wires.pods.size();
  VectorBits layout;
  layout.masks.assign(wires.vectors.size() * pods, 0);
  std::vector<std::pair<size_t, unsigned>> bit_of(wires.channel_id.size());  // key -> (pod, bit mask)
  for (size_t p = 0; p < pods; ++p) {
    for (int bit = 0; bit < 16; ++bit) bit_of[static_cast<size_t>(wires.pod_keys[p] + bit)] = {p, 1u << bit};
  }
  for (size_t k = 0; k < wires.vectors.size(); ++k) {
    layout.start.push_back(layout.bits.size());
    for (int key : wires.vectors[k].channels) {
      auto [p, mask] = bit_of[static_cast<size_t>(key)];
      layout.masks[k * pods + p] |= mask;
      layout.bits.emplace_back(static_cast<unsigned>(p), static_cast<unsigned>(std::countr_zero(mask)));
    }
  }
  layout.start.push_back(layout.bits.size());
  return layout;
}

// The line of a wire's change, its value left open: "?<id>\n" in a word of 8 characters (the
// identifiers of the wires, 192 at most, have one or two), copied whole, its length counting.
struct Change {
  std::array<char, 8> text{};
  size_t length = 0;
};

std::vector<Change> change_lines(const Wires& wires) {
  std::vector<Change> change_of(wires.channel_id.size());
  for (size_t c = 0; c < change_of.size(); ++c) {
    const std::string& id = wires.channel_id[c];
    if (id.empty()) continue;
    std::copy(id.begin(), id.end(), change_of[c].text.begin() + 1);
    change_of[c].text[id.size() + 1] = '\n';
    change_of[c].length = id.size() + 2;
  }
  return change_of;
}

// "#<time>\n" at w; the end of what it wrote.
char* write_time(char* w, uint64_t time) {
  *w++ = '#';
  w = std::to_chars(w, w + 24, time).ptr;
  *w++ = '\n';
  return w;
}

// The value changes, sample by sample, and the time one period after the last sample.
class Changes {
 public:
  Changes(const Wires& wires, uint64_t ticks)
      : wires_(wires),
        ticks_(ticks),
        layout_(vector_bits(wires)),
        change_of_(change_lines(wires)),
        now_(wires.pods.size()),
        changed_(wires.pods.size()),
        bound_(32 + wires.pods.size() * 16 * 8 + wires.markers.size() * 8) {}

  void write(Sink& sink) {
    for (size_t i = 0; i < wires_.samples; ++i) {
      // A sample that changes nothing writes nothing, not even its time (a vector changes only with a
      // wire).
      if (!read_sample(i)) continue;
      write_wires(sink, i);
      write_vectors(sink);
    }
    sink.done(write_time(sink.room(32), wires_.samples * ticks_));
  }

 private:
  // The value of a pod at sample i: a pod past its last sample keeps its last value.
  unsigned word_at(size_t p, size_t i) const {
    const std::vector<uint16_t>& s = *wires_.pods[p];
    return s[std::min(i, s.size() - 1)];
  }

  // The pods' words at sample i and their changed bits; whether any wire changes.
  bool read_sample(size_t i) {
    bool any = false;
    for (size_t p = 0; p < wires_.pods.size(); ++p) {
      now_[p] = word_at(p, i);
      changed_[p] = i == 0 ? 0xFFFF : now_[p] ^ word_at(p, i - 1);
      any = any || changed_[p] != 0;
    }
    for (const Marker& marker : wires_.markers) any = any || marker.index == i;
    return any;
  }

  // The time, the channels that change and the trigger wires: every wire's value at sample 0, then a
  // trigger wire only where it rises (it is low up to its sample and high from there on).
  void write_wires(Sink& sink, size_t i) {
    char* w = write_time(sink.room(bound_), i * ticks_);
    for (size_t p = 0; p < wires_.pods.size(); ++p) {
      for (unsigned bits = changed_[p]; bits != 0; bits &= bits - 1) {
        int bit = std::countr_zero(bits);
        const Change& change = change_of_[static_cast<size_t>(wires_.pod_keys[p] + bit)];
        std::memcpy(w, change.text.data(), 8);
        *w = (now_[p] >> bit) & 1 ? '1' : '0';
        w += change.length;
      }
    }
    for (const Marker& marker : wires_.markers) {
      if (i != 0 && marker.index != i) continue;
      *w++ = marker.index == i ? '1' : '0';
      for (char c : marker.id) *w++ = c;
      *w++ = '\n';
    }
    sink.done(w);
  }

  // The vectors with a channel that changed: "b<bits> <id>", or "<bit><id>" for one channel.
  void write_vectors(Sink& sink) {
    const size_t pods = wires_.pods.size();
    for (size_t k = 0; k < wires_.vectors.size(); ++k) {
      bool moved = false;
      const unsigned* masks = &layout_.masks[k * pods];
      for (size_t p = 0; p < pods && !moved; ++p) moved = (masks[p] & changed_[p]) != 0;
      if (!moved) continue;
      const Vector& v = wires_.vectors[k];
      const bool wide = v.channels.size() > 1;
      char* w = sink.room(v.channels.size() + v.id.size() + 4);
      if (wide) *w++ = 'b';
      for (size_t b = layout_.start[k]; b < layout_.start[k + 1]; ++b) {
        *w++ = static_cast<char>('0' + ((now_[layout_.bits[b].first] >> layout_.bits[b].second) & 1));
      }
      if (wide) *w++ = ' ';
      for (char c : v.id) *w++ = c;  // a few characters: no call to a copy
      *w++ = '\n';
      sink.done(w);
    }
  }

  const Wires& wires_;
  uint64_t ticks_;
  VectorBits layout_;
  std::vector<Change> change_of_;  // by key
  std::vector<unsigned> now_;      // each pod's word at the sample
  std::vector<unsigned> changed_;  // its bits that changed
  size_t bound_;                   // the most that the wires of one sample write
};

}  // namespace

void write_vcd(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink) {
  const std::vector<Shown> shown = shown_measurements(capture, options);
  std::string out;
  write_header(out, capture, options, shown, version_line);
  const uint64_t ticks = write_timescale(out, options);
  const Wires wires = declare_wires(out, capture, options, shown);
  out += "$enddefinitions $end\n";
  sink.append(out);
  Changes(wires, ticks).write(sink);
}

}  // namespace kvfile

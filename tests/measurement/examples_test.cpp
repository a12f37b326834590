// The example measurement files in examples/, the generator that makes them, and their golden listings.
//
// There is one example of each file version 0 to 4, each with both measurements and a whole settings
// section, written field by field with the test builder of measurement files, and a capture of version 4
// whose timing samples make a readable waveform (mfconv's example), and the same capture in both
// measurements, the reference's differing in a few known samples (the example of mfconv's comparison).
// The files are checked in; this test keeps them equal to what the generator builds. After a change to the generator, write them
// again with
//   KV_WRITE_EXAMPLES=1 build-ex/bin/mfprint_tests --gtest_filter='ExampleFiles.*'
//
// tests/measurement/golden/<example>.lst is the whole "mfprint -p" listing of each example, reviewed line by
// line against the file format once; the test keeps every later listing equal to it. After a change that
// alters a listing on purpose, review the difference, then write the golden listings again with
//   KV_WRITE_LISTINGS=1 build-ex/bin/mfprint_tests --gtest_filter='ExampleFiles.*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;

// The two instruments of the examples: a KV6040 with two pods on a Z80 board, and a KV6045 with four or
// six pods on a 68000 board.
enum class Board { kZ80, k68000 };

struct Model {
  int version;
  Board board;
  unsigned hw_configuration;
  unsigned sw_configuration;
  int pods;                  // pods present, from pod 1 up
  uint32_t production_time;  // date counts: twice the seconds since 1 January 1976
  uint32_t new_date;
  uint32_t ref_date;
  bool timing_in_ref;              // whether the timing analyzer ran for the reference measurement
  unsigned stamp_prefix;           // bytes shared by the stamps of the timing status, versions 0-2
  bool capture = false;            // the timing pod holds a recognisable capture (see capture_samples)
  bool reference_differs = false;  // the reference holds the capture too, a few samples changed
};

constexpr unsigned kNoChannel = 96;
constexpr unsigned kQualifierNotUsed = 4;
constexpr unsigned kModeState = 1;
constexpr unsigned kModeTiming = 0;
constexpr unsigned kModeOff = 4;

// Writes one example file: the header, then the sections in file order.
class Example {
 public:
  explicit Example(const Model& m) : m_(m), v_(m.version) {}

  std::string build() {
    b_.header({.version = static_cast<unsigned>(v_),
               .flags = 0,
               .hw_configuration = m_.hw_configuration,
               .sw_configuration = m_.sw_configuration,
               .production_time = m_.production_time});
    b_.place_new_meas();
    measurement(m_.new_date, true, 0);
    b_.place_ref_meas();
    measurement(m_.ref_date, m_.timing_in_ref, 1);
    b_.place_settings();
    settings();
    return b_.bytes();
  }

 private:
  bool z80() const { return m_.board == Board::kZ80; }
  // The state analyzer (analyzer 1) has pods 1 and 2 on the Z80 board, pods 1 to 3 on the 68000 board; the
  // timing analyzer (analyzer 2) the other pods present.
  int state_pods() const { return z80() ? 2 : 3; }
  unsigned state_pod_mask() const { return (1u << state_pods()) - 1; }
  unsigned timing_pod_mask() const { return ((1u << m_.pods) - 1) & ~state_pod_mask(); }

  // Time stamps in the layout of the version: an absolute time, and a time relative to the trigger.
  void abs_time(uint64_t ns) {
    if (v_ <= 2) {
      b_.stamp8_count(ns / 5);
    } else {
      b_.stamp_var(ns / 5);
    }
  }
  void rel_time(int64_t ns) {
    int64_t counts = ns / 5;
    if (v_ <= 2) {
      b_.stamp8_count(kvtest::kTimeOrigin + static_cast<uint64_t>(counts));
    } else {
      b_.stamp_var(static_cast<uint64_t>(counts < 0 ? -counts : counts), counts < 0);
    }
  }
  // The stamp of no time at all: eight zero bytes, or the head byte 0.
  void no_time() {
    if (v_ <= 2) {
      b_.stamp8(0, 0);
    } else {
      b_.byte(0);
    }
  }
  void words(std::initializer_list<unsigned> list) {
    for (unsigned w : list) b_.word(w);
  }
  void words(const std::vector<unsigned>& list) {
    for (unsigned w : list) b_.word(w);
  }

  // ---- Measurement block ----

  struct PodSamples {
    unsigned connection = 2;  // 0 analyzer 1, 1 analyzer 2, 2 not assigned
    unsigned timing_channels = 0;
    unsigned state_channels = 0;
    std::vector<unsigned> timing = {}, state = {}, glitch = {};
  };

  void pod(const PodSamples& p) {
    b_.byte(p.connection);
    if (p.connection == 2) return;
    if (v_ <= 2) {
      b_.word(p.timing_channels | p.state_channels);
    } else {
      b_.word(p.timing_channels).word(p.state_channels);
    }
    for (const auto* samples : {&p.timing, &p.state, &p.glitch}) {
      b_.word(static_cast<unsigned>(samples->size()));
      words(*samples);
    }
  }

  // State samples of the state analyzer's pods: addresses, data and control lines of a few bus cycles.
  std::vector<unsigned> state_samples(int pod, unsigned meas) const {
    if (z80()) {
      if (pod == 1) return {0x0038u + meas, 0x0039, 0x003a, 0x1234, 0x0000};
      return {0x1ff3, 0x1dc5, 0x1ed5, 0x1ac9, 0x1f00};
    }
    switch (pod) {
      case 1:
        return {0x0400u + meas, 0x0402, 0x0404, 0x8000, 0x0406};
      case 2:
        return {0x7100, 0x4e00, 0x0000, 0x2a00, 0x6600};
      default:
        return {0x0d4e, 0x0d71, 0x0d60, 0x1500, 0x0dfe};
    }
  }

  // Timing samples of the timing analyzer's pods: interrupt and bus request lines going low one by one.
  static std::vector<unsigned> timing_samples(int pod) {
    if (pod % 2 == 0) return {0xffff, 0xfffe, 0xfffc, 0xfff8, 0xfff0, 0xffe0};
    return {0x0000, 0x0001, 0x0003, 0x0007, 0x000f, 0x001f};
  }

  // A capture on the timing analyzer's pod, 64 samples on its channels 0 to 6: a clock (low for two
  // samples, high for two), a 4-bit counter that steps at each clock cycle, a chip select that is low for
  // the cycles 4 to 11, and in those cycles the byte 0xA5 on a serial data line, most significant bit
  // first. In the reference measurement of the comparing example the clock has a glitch at sample 10 and the
  // last bit of the byte is 0 (0xA4): channel 48 differs in sample 10, channel 54 in samples 45 to 48.
  static std::vector<unsigned> capture_samples(bool changed = false) {
    std::vector<unsigned> samples;
    for (unsigned i = 0; i < 64; ++i) {
      unsigned cycle = i / 4;
      bool selected = cycle >= 4 && cycle < 12;
      unsigned clock = i % 4 >= 2 ? 1 : 0;
      unsigned data = selected ? (0xA5u >> (11 - cycle)) & 1 : 0;
      if (changed && i == 9) clock ^= 1;
      if (changed && cycle == 11) data = 0;
      samples.push_back(clock | (cycle % 16) << 1 | (selected ? 0u : 1u) << 5 | data << 6);
    }
    return samples;
  }

  void pods(unsigned meas, bool timing_ran) {
    for (int k = 1; k <= 6; ++k) {
      if (k > m_.pods) {
        pod({.connection = 2});
      } else if (k <= state_pods()) {
        pod({.connection = 0, .state_channels = 0xffff, .state = state_samples(k, meas)});
      } else if (timing_ran && m_.capture) {
        pod({.connection = 1,
             .timing_channels = 0x007f,
             .timing = capture_samples(meas == 1 && m_.reference_differs)});
      } else if (timing_ran) {
        pod({.connection = 1,
             .timing_channels = 0xffff,
             .timing = timing_samples(k),
             .glitch = {0x0004, 0x0000}});
      } else {
        pod({.connection = 1, .timing_channels = 0xffff});
      }
    }
  }

  struct Status {
    std::vector<unsigned> codes;  // words; "state" codes are bytes from version 3 on
    std::vector<int64_t> stamps;  // ns relative to the trigger, one per code
    int64_t start, last, end;     // versions 0-2
    unsigned trigger_smpnr;       // versions 3-4
    unsigned meas_samples;        // versions 3-4
    unsigned prefix = 0;          // bytes of the stamps stored once, versions 0-2
  };

  void status(const Status& s, bool state) {
    b_.word(static_cast<unsigned>(s.codes.size()));
    if (s.codes.empty()) return;
    for (unsigned c : s.codes) {
      if (state && v_ >= 3) {
        b_.byte(c);
      } else {
        b_.word(c);
      }
    }
    if (v_ <= 2) {
      // The first `prefix` bytes of every stamp stand once before the table; each entry holds the rest.
      std::vector<std::string> stamps;
      for (int64_t t : s.stamps) {
        MeasurementBuilder one;
        one.stamp8_count(kvtest::kTimeOrigin + static_cast<uint64_t>(t / 5));
        stamps.push_back(one.bytes());
      }
      b_.byte(s.prefix);
      b_.raw(stamps.front().substr(0, s.prefix));
      for (const std::string& stamp : stamps) {
        EXPECT_EQ(stamp.substr(0, s.prefix), stamps.front().substr(0, s.prefix))
            << "stamps without the prefix";
        b_.raw(stamp.substr(s.prefix));
      }
      rel_time(s.start);
      rel_time(s.last);
      rel_time(s.end);
    } else {
      for (int64_t t : s.stamps) rel_time(t);
    }
    rel_time(0);  // trigger_time
    if (v_ >= 3) b_.word(s.trigger_smpnr).word(s.meas_samples);
  }

  // The state analyzer samples on the falling edge of the address strobe, qualified by a high R/W line.
  void state_acquisition(unsigned meas) {
    b_.byte(kModeState);
    b_.byte(z80() ? 28 : 43).byte(z80() ? 29 : 45).byte(kNoChannel).byte(kNoChannel);
    unsigned rw_word = z80() ? 4 : 3;  // the word of the R/W line, from chan 95-80 (0) down
    unsigned rw_bit = z80() ? 0x0400 : 0x1000;
    b_.byte(0);  // qual1 on clock_1
    for (unsigned k = 0; k < 6; ++k) b_.word(k == rw_word ? rw_bit : 0);
    for (unsigned k = 0; k < 6; ++k) b_.word(k == rw_word ? rw_bit : 0);
    for (int q = 2; q <= 4; ++q) b_.byte(kQualifierNotUsed);
    status({}, false);
    status({.codes = {0x01, 0x01, 0x03, 0x01, 0x11},
            .stamps = {-800 - 5 * static_cast<int64_t>(meas), -400, 0, 400, 1205},
            .start = -800,
            .last = 1205,
            .end = 2000,
            .trigger_smpnr = 3,
            .meas_samples = 5},
           true);
  }

  // The timing analyzer samples on its own clock, every 2.5 us here.
  void timing_acquisition() {
    b_.byte(kModeTiming);
    for (int c = 0; c < 4; ++c) b_.byte(kNoChannel);
    for (int q = 1; q <= 4; ++q) b_.byte(kQualifierNotUsed);
    status({.codes = {0x8000, 0x0000, 0x0001},
            .stamps = {0, 7500, 15000},
            .start = 0,
            .last = 15000,
            .end = 17500,
            .trigger_smpnr = m_.capture ? 17u : 1u,  // the capture triggers on the chip select
            .meas_samples = m_.capture ? 64u : 6u,
            .prefix = m_.stamp_prefix},
           false);
    status({}, true);
  }

  void measurement(uint32_t date, bool timing_ran, unsigned meas) {
    b_.byte(m_.hw_configuration).u32(date);
    pods(meas, timing_ran && !z80());
    state_acquisition(meas);
    if (timing_ran && !z80()) {
      timing_acquisition();
    } else {
      b_.byte(kModeOff);
    }
  }

  // ---- Settings: head ----

  void settings_head() {
    b_.byte(0x02);  // AUTO_REPEAT_ENABLED
    b_.u32(3725);   // 1:02:05
    if (v_ >= 1) {
      for (int ch = 0; ch < 96; ++ch) b_.byte(ch < 16 * m_.pods ? (ch % 16 < 8 ? 2 : 3) : 0);
    }
    for (int k = 1; k <= 6; ++k) {
      for (int half = 0; half < 2; ++half) {
        // TTL on the bus pods, a variable -1.3 V threshold on the ECL pod, AUTO on the others.
        unsigned type = k <= state_pods() ? 0 : k == 6 ? 2 : 3;
        b_.byte(type);
        if (v_ <= 3) b_.byte(type == 3 ? 0x14 : 0);
        b_.byte(type == 2 ? 0xf3 : 0x0f);
      }
    }
  }

  // ---- Analyzer blocks ----

  struct Clock {
    const char* name;
    unsigned flags, channel, edge, same_as;
    std::vector<std::vector<unsigned>> qualifiers;  // twelve words each
  };

  struct Symbol {
    const char* name;
    unsigned flags, uniq;
    uint32_t value_2 = 0, mask_2 = 0, value_1 = 0, mask_1 = 0;
  };

  struct Label {
    const char* name;
    unsigned flags;
    unsigned channels;                 // "#_chans"
    std::vector<unsigned> assignment;  // channel bytes, or the six pod words from pod_5 down
    unsigned format;
    std::vector<Symbol> symbols = {};  // version 4
  };

  void clock(const Clock& c) {
    b_.string(c.name).byte(c.flags).byte(c.channel).byte(c.edge).byte(c.same_as);
    b_.byte(static_cast<unsigned>(c.qualifiers.size()));
    for (const auto& q : c.qualifiers) words(q);
    if (v_ <= 1) b_.byte(0);
  }

  void label(const Label& l) {
    b_.string(l.name).word(l.flags).byte(l.channels);
    if (l.channels >= 12) {
      words(l.assignment);
    } else {
      for (unsigned ch : l.assignment) b_.byte(ch);
    }
    b_.byte(l.format);
    if (v_ <= 1) b_.byte(0);
    if (v_ >= 4) {
      bool any = !l.symbols.empty();
      b_.byte(any ? 0x40 : 0x80).byte(any ? 3 : 0).byte(any ? 10 : 8).byte(4).byte(any ? 1 : 0);
      b_.word(0).word(static_cast<unsigned>(l.symbols.size()));
      for (const Symbol& s : l.symbols) {
        b_.string(s.name).byte(s.flags).byte(s.uniq);
        if (s.flags & 0x10) b_.u32(s.value_2);
        if ((s.flags & 0x30) == 0x30) b_.u32(s.mask_2);
        if (s.flags & 0x40) b_.u32(s.value_1);
        if ((s.flags & 0xc0) == 0xc0) b_.u32(s.mask_1);
      }
    }
  }

  struct Trace {
    unsigned seq_type, data_stored, trigger_pos;
    unsigned state_delay_type;
    uint64_t state_wait_ns;
    unsigned state_fill, clk_count, clk_units;
    unsigned timing_delay_type;
    uint64_t timing_wait_ns;
    unsigned timing_fill;
    unsigned time_compare, skew, state_compare, act_analyzer, act_trace_area, act_rundef_id;
    unsigned act_predef, flagged_predef;
    std::vector<unsigned> positions;                // first, last: level, line; act: level, line, index
    std::vector<std::vector<unsigned>> line_types;  // the levels that are not all "."
    std::vector<unsigned> menu;                     // tlabel0, trw0, trw_act_id, trw_act_line, trw_act_tlabel
    std::vector<unsigned> line_order;               // thirteen one-hot words
    std::vector<std::vector<unsigned>> time_labels;  // flags, reference, format; versions 2-4
  };

  void trace(const Trace& t) {
    b_.byte(t.seq_type).byte(t.data_stored).byte(t.trigger_pos);
    b_.byte(t.state_delay_type);
    abs_time(t.state_wait_ns);
    b_.word(t.state_fill).word(t.clk_count).byte(t.clk_units);
    b_.byte(t.timing_delay_type);
    abs_time(t.timing_wait_ns);
    b_.word(t.timing_fill);
    b_.byte(t.time_compare).word(t.skew).byte(t.state_compare);
    if (v_ <= 3) b_.byte(t.act_analyzer);
    b_.byte(t.act_trace_area).byte(t.act_rundef_id).byte(t.act_predef).byte(t.flagged_predef);
    words(t.positions);
    for (size_t n = 0; n < 8; ++n) {
      for (size_t i = 0; i < 6; ++i) b_.byte(n < t.line_types.size() ? t.line_types[n][i] : 0x0a);
    }
    for (unsigned m : t.menu) b_.byte(m);
    words(t.line_order);
    if (v_ >= 2) {
      b_.byte(static_cast<unsigned>(t.time_labels.size()));
      for (const auto& tl : t.time_labels) b_.byte(tl[0]).byte(tl[1]).byte(tl[2]);
    }
  }

  // type, wrd on/off, wrd T/F, clk on/off, rng on/off, rng T/F
  using Store = std::vector<unsigned>;
  struct Condition {
    // type, wrd on/off, wrd T/F, imm on/off, clk on/off, rng on/off, rng T/F, time on/off, tw7_timing,
    // tw8_timing, glitch, edge
    std::vector<unsigned> bytes;
    unsigned times;
    uint64_t timeout_ns;
    unsigned trigger, go_to;
  };
  struct Level {
    Store store;
    unsigned wait;
    Condition if1, if2;
  };

  void store(const Store& s) {
    for (unsigned x : s) b_.byte(x);
  }
  void condition(const Condition& c) {
    for (unsigned x : c.bytes) b_.byte(x);
    b_.word(c.times);
    abs_time(c.timeout_ns);
    b_.byte(c.trigger).byte(c.go_to);
  }

  void sequencer(const Store& global, const Condition& restart, const std::vector<Level>& levels) {
    if (v_ <= 3) b_.byte(static_cast<unsigned>(levels.size()));
    store(global);
    condition(restart);
    if (v_ >= 4) b_.byte(static_cast<unsigned>(levels.size()));
    for (const Level& l : levels) {
      store(l.store);
      b_.byte(l.wait);
      condition(l.if1);
      condition(l.if2);
    }
  }

  // Twelve channel rows, all 0 but the rows given as {row, word}.
  void rows(std::initializer_list<std::pair<int, unsigned>> set = {}) {
    for (int k = 0; k < 12; ++k) {
      unsigned word = 0;
      for (const auto& [row, value] : set) {
        if (row == k) word = value;
      }
      b_.word(word);
    }
  }

  struct Disa {
    std::vector<unsigned> flags;  // one byte 0, or two
    std::vector<std::pair<unsigned, unsigned>> switches = {};
    std::vector<unsigned> clocks = {}, labels = {};
  };

  void disa(const Disa& d) {
    for (unsigned f : d.flags) b_.byte(f);
    if (d.flags.front() == 0) return;
    if (v_ >= 4) {
      b_.byte(static_cast<unsigned>(d.switches.size()));
      for (const auto& [id, value] : d.switches) b_.byte(id).word(value);
    }
    b_.byte(static_cast<unsigned>(d.clocks.size()));
    for (unsigned c : d.clocks) b_.byte(c);
    b_.byte(static_cast<unsigned>(d.labels.size()));
    for (unsigned l : d.labels) b_.byte(l);
  }

  void analyzer_tail(const Disa& d, unsigned option) {
    if (v_ <= 3) {
      disa(d);
      b_.byte(option);
    } else {
      b_.byte(option);
      if (option != 0) disa(d);
    }
  }

  void analyzer_head(const char* name, unsigned flags, unsigned pods, const std::vector<Clock>& clocks,
                     const std::vector<Label>& labels) {
    b_.string(name).byte(flags).byte(pods).byte(static_cast<unsigned>(clocks.size()));
    if (v_ <= 3) b_.byte(static_cast<unsigned>(labels.size()));
    for (const Clock& c : clocks) clock(c);
    if (v_ >= 4) b_.byte(static_cast<unsigned>(labels.size()));
    for (const Label& l : labels) label(l);
  }

  // Analyzer 1: the bus of the processor, sampled on the address strobe and decoded by the disassembler.
  void state_analyzer() {
    std::vector<unsigned> rw_high(12, 0);
    rw_high[z80() ? 3 : 5] = z80() ? 0x0400 : 0x0040;  // H on the R/W line
    std::vector<Clock> clocks = {
        {z80() ? "MREQ" : "AS", 0x11, z80() ? 28u : 43u, 2, 4, {rw_high}},
        {z80() ? "IORQ" : "DTACK", 0x02, z80() ? 29u : 45u, 1, 0, {}},
    };
    std::vector<Label> labels;
    if (z80()) {
      labels = {{"ADDR", 0x0811, 16, {0, 0, 0, 0, 0, 0xffff}, 3},
                {"DATA", 0x0811, 8, {16, 17, 18, 19, 20, 21, 22, 23}, 3},
                {"M1/RD/WR", 0x0013, 3, {24, 25, 26}, 0},
                {"SPARE", 0x0000, 0, {}, 0}};
    } else {
      labels = {{"ADDR", 0x0811, 24, {0, 0, 0, 0, 0x00ff, 0xffff}, 3},
                {"DATA", 0x0811, 16, {0, 0, 0, 0x00ff, 0xff00, 0}, 3},
                {"FC",
                 0x0115,
                 3,
                 {40, 41, 42},
                 5,
                 {{"USER_DATA", 0x40, 1, 0, 0, 1, 0},
                  {"USER_PROG", 0xc0, 2, 0, 0, 2, 7},
                  {"SUPERVISOR", 0xf1, 3, 6, 7, 5, 7},
                  {"INT_ACK", 0x48, 4, 0, 0, 7, 0}}},
                {"SPARE", 0x0000, 0, {}, 0}};
    }
    analyzer_head(z80() ? "Z80 CPU" : "68000 CPU", 0x03, state_pod_mask(), clocks, labels);
    trace({.seq_type = 1,
           .data_stored = 0x04,
           .trigger_pos = 1,
           .state_delay_type = 2,
           .state_wait_ns = 0,
           .state_fill = 50,
           .clk_count = 1000,
           .clk_units = 0x01,
           .timing_delay_type = 1,
           .timing_wait_ns = 0,
           .timing_fill = 25,
           .time_compare = 0,
           .skew = 0,
           .state_compare = 1,
           .act_analyzer = 0,
           .act_trace_area = 1,
           .act_rundef_id = 21,
           .act_predef = 0,
           .flagged_predef = 99,
           .positions = {0, 0, 1, 2, 1, 1, 2},
           .line_types = {{0x00, 0x01, 0x02, 0x06, 0x0a, 0x0a}, {0x00, 0x01, 0x02, 0x03, 0x06, 0x08}},
           .menu = {0, 0, 3, 2, 1},
           .line_order = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200,
                          0x0400, 0x0800, 0x1000},
           .time_labels = {{0x10, 0, 3}, {0x22, 1, 2}}});
    Condition off{
        .bytes = std::vector<unsigned>(12, 0), .times = 1, .timeout_ns = 0, .trigger = 0, .go_to = 9};
    Condition to_level_2{.bytes = {0, 0x01, 0x01, 0, 0x01, 1, 1, 0, 0, 0, 0, 0},
                         .times = 1,
                         .timeout_ns = 0,
                         .trigger = 0,
                         .go_to = 1};
    Condition timeout{.bytes = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      .times = 1,
                      .timeout_ns = 100000,
                      .trigger = 0x0f,
                      .go_to = 8};
    Condition stop{.bytes = {0, 0x06, 0x02, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0},
                   .times = 3,
                   .timeout_ns = 0,
                   .trigger = 0x01,
                   .go_to = 8};
    Condition back{.bytes = {1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 4},
                   .times = 1,
                   .timeout_ns = 2500,
                   .trigger = 0x04,
                   .go_to = 0};
    sequencer(
        {2, 0x03, 0x01, 0x03, 0, 0}, off,
        {{{0, 0, 0, 0x01, 0, 0}, 0, to_level_2, timeout}, {{2, 0x04, 0x04, 0x0f, 1, 0}, 0x0c, stop, back}});
    // Trigger words: the edge and glitch patterns unused; sw1 an address, sw2 a data word, sw8 a filter
    // word on the function codes (or M1), the range an address window.
    rows();
    rows();
    for (int n = 1; n <= 8; ++n) {
      b_.byte(n <= 2 || n == 8 ? 0 : 0xff);
      if (n >= 7) b_.byte(n == 8 ? 1 : 0).word(n == 8 ? 50 : 0);
      if (n == 1) {
        rows({{0, 0x5556}, {1, 0x5955}, {2, z80() ? 0x0000 : 0x5555}});
      } else if (n == 2) {
        rows({{z80() ? 2 : 3, 0x6a65}, {z80() ? 3 : 4, z80() ? 0x0000 : 0x9a5a}});
      } else if (n == 8) {
        rows({{z80() ? 3 : 5, 0xa800}});
      } else {
        rows();
      }
    }
    b_.byte(0xff);  // timeword
    rows();
    b_.byte(0);  // range clock_index
    if (v_ <= 1) {
      rows({{0, 0xaaaa}, {1, 0x6aaa}});  // user_UB
      rows({{0, 0x5555}, {1, 0x6555}});  // user_LB
    } else {
      b_.byte(0);
      rows({{0, 0x5555}, {1, 0x6555}, {2, 0x5555}});  // user_LB
      rows({{0, 0xaaaa}, {1, 0x6aaa}, {2, 0x5555}});  // user_UB
    }
    analyzer_tail(
        {.flags = {0x01, 0x01}, .switches = {{1, 1}, {4, 0xffff}}, .clocks = {0, 1}, .labels = {0, 1, 2}}, 1);
  }

  // Analyzer 2: interrupt, bus request and other control lines on the timing analyzer. Off on the Z80
  // board, which has no pods left for it.
  void timing_analyzer() {
    std::vector<Label> labels;
    if (m_.capture) {
      labels = {{"CLK", 0x0004, 1, {48}, 0},
                {"COUNT", 0x0004, 4, {52, 51, 50, 49}, 3},
                {"/CS", 0x0004, 1, {53}, 0},
                {"SDATA", 0x0004, 1, {54}, 0}};
    } else if (!z80()) {
      labels = {{"IPL", 0x000e, 3, {48, 49, 50}, 2, {{"NMI", 0xc8, 1, 0, 0, 0, 7}}},
                {"BR/BG", 0x000c, 2, {52, 51}, 0},
                m_.pods == 6 ? Label{"CONTROL", 0x0004, 48, {0xffff, 0xffff, 0xffff, 0, 0, 0}, 0}
                             : Label{"CONTROL", 0x0004, 16, {0, 0, 0xffff, 0, 0, 0}, 0}};
    }
    analyzer_head(z80() ? "" : "TIMING", z80() ? 0x00 : 0x01, timing_pod_mask(), {}, labels);
    trace({.seq_type = z80() ? 3u : 0u,
           .data_stored = 0x03,
           .trigger_pos = 2,
           .state_delay_type = 0,
           .state_wait_ns = 0,
           .state_fill = 0,
           .clk_count = 0,
           .clk_units = 0x00,
           .timing_delay_type = 0,
           .timing_wait_ns = 10000,
           .timing_fill = 50,
           .time_compare = 1,
           .skew = 4,
           .state_compare = 0,
           .act_analyzer = 1,
           .act_trace_area = 0,
           .act_rundef_id = 23,
           .act_predef = 3,
           .flagged_predef = 3,
           .positions = {0, 0, 0, 0, 0xffff, 0, 0xffff},
           .line_types = {{0x00, 0x01, 0x03, 0x0a, 0x0a, 0x0a}},
           .menu = {0xff, 0xff, 1, 0xff, 0xff},
           .line_order = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0400, 0x0800,
                          0x1000, 0x2000, 0x0000},
           .time_labels = {}});
    Condition off{
        .bytes = std::vector<unsigned>(12, 0), .times = 1, .timeout_ns = 0, .trigger = 0, .go_to = 9};
    Condition edge{.bytes = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                   .times = 1,
                   .timeout_ns = 0,
                   .trigger = 0x02,
                   .go_to = 8};
    std::vector<Level> levels;
    if (!z80()) levels = {{{0, 0, 0, 0, 0, 0}, 0x08, edge, off}};
    sequencer({0, 0, 0, 0, 0, 0}, off, levels);
    rows({{6, 0x8000}});  // Edge: falling on the first IPL line
    rows({{6, 0x5400}});  // Glitch
    for (int n = 1; n <= 8; ++n) {
      b_.byte(0xff);
      if (n >= 7) b_.byte(0).word(0);
      rows();
    }
    b_.byte(0xff);
    rows({{6, 0x5600}});  // timeword
    b_.byte(0xff);        // range clock_index
    if (v_ >= 2) b_.byte(0xff);
    rows();
    rows();
    analyzer_tail({.flags = {0}}, 0);
  }

  // ---- Display and views ----

  struct WaveLabel {
    unsigned flags, reference, channel;
    uint32_t min_graph, max_graph;
  };

  struct ListLabel {
    unsigned format, type, reference;
    std::vector<unsigned> values, dont_care;  // six words, channels 95-80 first
  };

  void view_common(unsigned number, uint32_t flags, unsigned source, unsigned active_id,
                   unsigned active_label) {
    b_.byte(number);
    if (v_ <= 3) {
      b_.u24(flags);
    } else {
      b_.word(flags & 0xffff);
    }
    b_.byte(source).byte(active_id).byte(active_label);
    if (v_ == 3) b_.byte(0);
  }

  void wave_view(unsigned number, unsigned source, const std::vector<WaveLabel>& labels) {
    view_common(number, 0x040107, source, 3, 0);
    abs_time(500);
    rel_time(0);
    rel_time(-2000);
    rel_time(3500);
    if (v_ >= 3) words({16, 0, 0xfff0, 0x7fff});
    b_.byte(1).byte(labels.empty() ? 0 : 4).byte(labels.empty() ? 0 : 2).byte(labels.empty() ? 4 : 0);
    if (v_ >= 4) b_.byte(0);
    b_.byte(static_cast<unsigned>(labels.size()));
    for (const WaveLabel& l : labels) {
      b_.byte(l.flags).byte(l.reference).byte(l.channel);
      if (v_ >= 3) b_.u32(l.min_graph).u32(l.max_graph);
    }
  }

  void list_view(unsigned number, unsigned source, const std::vector<ListLabel>& labels) {
    view_common(number, 0x015005, source, 65, 1);
    rel_time(-100);
    if (v_ <= 2) {
      no_time();
    } else {
      rel_time(0);
    }
    rel_time(1200);
    if (v_ >= 3) {
      words({0xfffe, 0x7ffe, 12});
      b_.byte(1).byte(0xff).byte(0x7f).byte(0);
    }
    b_.byte(v_ >= 4 ? 6 : 1).byte(5);
    if (v_ >= 4) b_.byte(0);
    b_.byte(static_cast<unsigned>(labels.size()));
    for (const ListLabel& l : labels) {
      b_.byte(l.format).byte(l.type);
      if (l.type == 1 || l.type == 2 || l.type == 6) b_.byte(l.reference);
      words(l.values);
      words(l.dont_care);
    }
  }

  void display() {
    b_.byte(0x02);  // ALIGN_VIEWS
    if (v_ >= 3) b_.byte(2);
    b_.byte(1);  // current_view: view2
    std::vector<WaveLabel> wave_labels = {{0x01, 0, z80() ? 28u : 43u, 0, 1}, {0x06, 0, 96, 0xffffff80, 127}};
    std::vector<ListLabel> list_labels = {
        {3, 1, 0, {0, 0, 0, 0, 0, z80() ? 0x0038u : 0x0400u}, {0xffff, 0xffff, 0xffff, 0xffff, 0xff00, 0}},
        {3, 1, 1, {0, 0, 0, 0, 0x4e00, 0}, {0xffff, 0xffff, 0xffff, 0x00ff, 0x00ff, 0xffff}},
        {0, 2, 0, {0, 0, 0, 0, 0, 0}, std::vector<unsigned>(6, 0xffff)},
        {2, 3, 0, {0, 0, 0, 0, 0, 0}, std::vector<unsigned>(6, 0xffff)}};
    if (v_ <= 1) {
      // Eight views, two of each kind in turn.
      wave_view(0, 0, wave_labels);
      wave_view(1, 1, {});
      list_view(2, 0, list_labels);
      list_view(3, 1, {});
      for (unsigned n = 4; n < 8; ++n) {
        if (n % 4 < 2) {
          wave_view(n, 2, {});
        } else {
          list_view(n, 2, {});
        }
      }
      return;
    }
    b_.byte(v_ >= 4 ? 4 : 3);
    wave_view(0, 0, wave_labels);
    list_view(2, 0, list_labels);
    wave_view(5, 1, {});
    if (v_ >= 4) list_view(7, 2, {});
  }

  void settings() {
    settings_head();
    state_analyzer();
    timing_analyzer();
    b_.byte(9);  // config_active_id: ID_CFG_POD0
    display();
    // Format editor.
    b_.byte(0);
    b_.byte(6).byte(1).byte(0).byte(0).byte(3).byte(0).byte(0);
    b_.byte(2).byte(0).byte(0).byte(0).byte(0).byte(z80() ? 5 : 3).byte(0);
    // Files.
    b_.string(z80() ? "Z80BOOT.MF" : "68KBOOT.MF").string("MEAS01.MF").string("");
    if (v_ >= 4) b_.string("*.MF");
    if (v_ >= 4) b_.byte(0);  // trace: act_analyzer
    // Options: the disassembler of the board's processor and the interface.
    b_.byte(2);
    auto option = [this](unsigned flags, const char* name, unsigned release, unsigned version, unsigned id,
                         unsigned type) {
      if (v_ <= 3) {
        b_.byte(flags).string(name);
      } else {
        b_.string(name).byte(flags);
      }
      b_.byte(release).byte(version).byte(id).byte(type);
    };
    if (z80()) {
      option(0x01, "Z80 DISASSEMBLER", 1, 3, 3, 0);
    } else {
      option(0x01, "68000 DISASSEMBLER", 2, 1, 1, 0);
    }
    option(0x00, "RS232/IEEE", 1, 0, 25, 1);
  }

  const Model m_;
  const int v_;
  MeasurementBuilder b_;
};

struct ExampleFile {
  const char* name;
  Model model;
};

const ExampleFile kExamples[] = {
    {"kv6040-v0.mf", {0, Board::kZ80, 0x14, 0x14, 2, 0x2cbeec28, 0x2dc223c4, 0x2dc222c4, false, 0}},
    {"kv6040-v1.mf", {1, Board::kZ80, 0x14, 0x18, 2, 0x327e1300, 0x34ac2dfc, 0x34ac3058, false, 0}},
    {"kv6045-v2.mf", {2, Board::k68000, 0x29, 0x29, 4, 0x37584c60, 0x396f7b5a, 0x396f72b6, false, 3}},
    {"kv6045-v3.mf", {3, Board::k68000, 0x2d, 0x2d, 6, 0x3c8981b8, 0x3e49e6f8, 0x3e478630, false, 0}},
    {"kv6045.mf", {4, Board::k68000, 0x2d, 0x2d, 6, 0x40b02fd0, 0x5f6e3c68, 0x5a4979fe, true, 0}},
    {"kv6045-capture.mf",
     {4, Board::k68000, 0x29, 0x29, 4, 0x40b02fd0, 0x5f7a1e40, 0x5f7a0b80, false, 0, true}},
    {"kv6045-compare.mf",
     {4, Board::k68000, 0x29, 0x29, 4, 0x40b02fd0, 0x5f7a1e40, 0x5f7a0b80, true, 0, true, true}},
};

std::string build(const ExampleFile& e) {
  return Example(e.model).build();
}

TEST(ExampleFiles, AreWhatTheGeneratorBuilds) {
  bool write = std::getenv("KV_WRITE_EXAMPLES") != nullptr;
  for (const ExampleFile& e : kExamples) {
    std::string path = kvtest::source_path(std::string("examples/") + e.name);
    if (write) kvtest::write_file(path, build(e));
    EXPECT_EQ(kvtest::read_file(path), build(e)) << path << " differs from its generator";
  }
}

// The whole listing reads every byte of the file and no more: the file lists completely, and without its
// last byte it ends short.
TEST(ExampleFiles, ListToTheirLastByte) {
  for (const ExampleFile& e : kExamples) {
    std::string bytes = build(e);
    kvtest::RunResult whole = kvtest::list(bytes, {"-p"});
    EXPECT_EQ(whole.status, 0) << e.name << ": " << kvtest::messages(whole.err);
    kvtest::RunResult cut = kvtest::list(bytes.substr(0, bytes.size() - 1), {"-p"});
    EXPECT_EQ(kvtest::messages(cut.err), "<stdin> : Premature EOF\n") << e.name;
  }
}

TEST(ExampleFiles, ListAsTheirGoldenListings) {
  bool write = std::getenv("KV_WRITE_LISTINGS") != nullptr;
  for (const ExampleFile& e : kExamples) {
    std::string name = e.name;
    std::string path =
        kvtest::source_path("tests/measurement/golden/" + name.substr(0, name.rfind('.')) + ".lst");
    std::string listing = kvtest::list(build(e), {"-p"}).out;
    if (write) kvtest::write_file(path, listing);
    EXPECT_EQ(kvtest::read_file(path), listing) << path << " differs from the listing of " << e.name;
  }
}

}  // namespace

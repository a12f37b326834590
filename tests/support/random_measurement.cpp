/*
 * Produces a pseudo-random measurement file from a seed and a version, together with the offset,
 * depth and name of the line each named field gets in the listing. One pass runs through the file
 * header, two measurement blocks and the settings; the field helpers note a line at the builder's
 * current offset and then write the bytes. Counts, codes and flags drawn on the way decide which
 * records follow, and the version decides their layout, so the order of calls is the file format
 * itself. The draws share one generator, so an added or moved draw changes what later draws give
 * for the same seed. The last function turns a noted line into the text its listing line begins
 * with.
 */
#include "tests/support/random_measurement.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "tests/support/measurement_builder.h"

namespace kvtest {

namespace {

constexpr uint32_t kIdentificationValue = 0x71768241;

// Writes a file field by field and notes the line each named field gets in the listing. The depths are
// those of the record layouts, with each section's title at depth 0.
class Generator {
 public:
  // The same seed and version give the same file with one standard library; another may differ,
  // since the standard does not fix how uniform_int_distribution turns the engine's output into
  // values.
  Generator(uint32_t seed, int version) : rng_(seed), v_(version) {}

  // The header comes first because placing a section patches its offset fields. Bytes and lines
  // pile up in the members, so a Generator is good for one call.
  RandomMeasurement file() {
    file_header();
    measurement("NEW MEASUREMENT", kOffsetNewMeasAt);
    measurement("REF MEASUREMENT", kOffsetRefMeasAt);
    settings();
    return {v_, b_.bytes(), lines_};
  }

 private:
  // ---- Random values.

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  // True about once in one_in draws. Like pick, it needs an argument of at least 1: with 0 the
  // upper bound n - 1 would wrap to the largest unsigned value.
  bool chance(unsigned one_in) { return pick(one_in) == 0; }
  unsigned any_byte() { return pick(256); }
  unsigned any_word() { return pick(65536); }
  uint32_t any_long() { return static_cast<uint32_t>(any_word()) << 16 | any_word(); }

  // A code of a table that names the codes 0 to named - 1: mostly one of them, now and then the first code
  // past them or any byte beyond.
  unsigned code(unsigned named) {
    // With named = 4, one draw in eight gives 4, one gives 4 to 255 and the other six give 0 to 3.
    // named must stay between 1 and 255 for both inner ranges to hold a value.
    switch (pick(8)) {
      case 0:
        return named;
      case 1:
        return named + pick(256 - named);
      default:
        return pick(named);
    }
  }

  // A byte count: mostly 0 to usual, now and then up to most.
  unsigned count(unsigned usual, unsigned most) { return chance(6) ? pick(most + 1) : pick(usual + 1); }

  // A signed word count: mostly 0 to usual, now and then negative (0x8000 to 0xffff), which lists no
  // record.
  unsigned signed_count(unsigned usual) { return chance(8) ? 0x8000 + pick(0x8000) : pick(usual + 1); }

  // A text of printable and high bytes, no NUL and no line end; now and then longer than the instrument's
  // buffers (50 bytes for file names, 100 for option names).
  std::string text() {
    // Nine texts in ten have 0 to 12 bytes, the tenth 50 to 129, enough to pass either buffer
    // size.
    size_t length = chance(10) ? 50 + pick(80) : pick(13);
    std::string s;
    for (size_t i = 0; i < length; ++i) {
      // The ranges are 0x80 to 0xFF and 0x20 to 0x7E. A NUL here would end the field early,
      // because the text is stored with a closing NUL.
      s.push_back(static_cast<char>(chance(8) ? 0x80 + pick(128) : 0x20 + pick(0x5F)));
    }
    return s;
  }

  // ---- Fields: the line is noted at the field's offset, then its bytes are written.

  void name(int depth, const std::string& n) { lines_.push_back({b_.offset(), depth, n}); }
  // Writes no bytes, so a heading has the same offset as the first field noted under it.
  void heading(int depth, const std::string& n) { name(depth, n); }
  // Returns the value so that the caller can branch on what was written. It is returned unmasked
  // while the builder stores the low 8 bits, so callers must pass 0 to 255 for the two to agree.
  unsigned byte(int depth, const std::string& n, unsigned value) {
    name(depth, n);
    b_.byte(value);
    return value;
  }
  unsigned byte(int depth, const std::string& n) { return byte(depth, n, any_byte()); }
  unsigned word(int depth, const std::string& n, unsigned value) {
    name(depth, n);
    b_.word(value);
    return value;
  }
  unsigned word(int depth, const std::string& n) { return word(depth, n, any_word()); }
  // Draws 32 bits, of which the builder keeps the low 24.
  void u24(int depth, const std::string& n) {
    name(depth, n);
    b_.u24(any_long());
  }
  void u32(int depth, const std::string& n) {
    name(depth, n);
    b_.u32(any_long());
  }
  void string(int depth, const std::string& n) {
    name(depth, n);
    b_.string(text());
  }
  // A time stamp in the layout of the version: 8 bytes up to version 2, a head byte and 0 to 15 bytes
  // after it from version 3 on.
  void stamp(int depth, const std::string& n) {
    name(depth, n);
    if (v_ <= 2) {
      raw(8);
    } else {
      // The head's upper four bits announce how many bytes follow: 0x3A is followed by three, 0x0A
      // by none. The bytes are arbitrary, so a stamp need not be in its shortest form.
      unsigned head = any_byte();
      b_.byte(head);
      raw(head >> 4);
    }
  }
  // Notes no line. The caller either names the field first or means the bytes to stay unlisted.
  void raw(unsigned n) {
    for (unsigned i = 0; i < n; ++i) b_.byte(any_byte());
  }

  // Names with numbers: "clock" + number(1), "chan " + range(80, 95) ("chan 80-95", "chan  0- 7").
  static std::string number(long n) { return std::to_string(n); }
  static std::string padded(int n) { return (n < 10 ? " " : "") + std::to_string(n); }
  static std::string range(int first, int last) { return padded(first) + "-" + padded(last); }

  // ---- File header: 28 bytes; the section offsets are set when the sections are placed.

  void file_header() {
    heading(0, "FILE_HEADER");
    name(1, "identification");
    b_.u32(kIdentificationValue);
    word(1, "version_number", static_cast<unsigned>(v_));
    word(1, "flags");
    byte(1, "hw_configuration");
    byte(1, "sw_configuration");
    u32(1, "offset_new_meas");
    u32(1, "offset_ref_meas");
    u32(1, "offset_settings");
    u32(1, "production_time");
    word(1, "reserved");
    // The offsets were written with random values like any other field. They go back to 0, the
    // mark of an absent section, until place() sets them; the patches leave the size and so the
    // noted lines unchanged.
    b_.patch_u32(kOffsetNewMeasAt, 0).patch_u32(kOffsetRefMeasAt, 0).patch_u32(kOffsetSettingsAt, 0);
    read_end_ = b_.offset();
  }

  // Unlisted bytes between sections, skipped by the reader; then the section starts here.
  void place(size_t offset_at) {
    // Zero to three stray bytes, so that a reader which runs straight on instead of following the
    // header's offset lands in the wrong place.
    raw(pick(4));
    b_.patch_u32(offset_at, b_.offset());
  }

  // ---- Measurement block with its pod blocks and acquisition blocks.

  void measurement(const char* title, size_t offset_at) {
    // Nothing is written and the header's offset stays 0. If both measurements are empty, both
    // titles are noted at 28, where the header ends.
    if (chance(8)) {  // an empty measurement: its title at the reader's offset, nothing read
      lines_.push_back({read_end_, 0, title});
      return;
    }
    place(offset_at);
    heading(0, title);
    heading(1, "header");
    byte(2, "hw_config");
    u32(2, "date_time");
    for (int pod = 1; pod <= 6; ++pod) pod_block(pod);
    acquisition(1);
    acquisition(2);
    // Kept for a following empty measurement, whose title is noted here.
    read_end_ = b_.offset();
  }

  void pod_block(int pod) {
    heading(1, "pod" + number(pod) + "_acq_block");
    // Code 2 ends the block after this one byte. Codes beyond the table, such as 3 or 200, go on
    // to the full layout.
    if (byte(2, "connection", code(3)) == 2) return;
    if (v_ <= 2) {
      word(2, "chan_alloc");
    } else {
      word(2, "timing_channels");
      word(2, "state_channels");
    }
    for (const char* kind : {"timing", "state", "glitch"}) {
      unsigned n = word(2, std::string("#_") + kind + "_entries", signed_count(7));
      // A count of zero leaves out the data heading as well, whereas a negative count keeps the
      // heading and has no samples below it.
      if (n == 0) continue;
      heading(2, std::string(kind) + "_data");
      if (n >= 0x8000) continue;
      // Three samples share a line, named after the first of them: a count of 7 gives sample_1 and
      // sample_4 with six bytes each and sample_7 with two.
      for (unsigned i = 1; i <= n; i += 3) {
        name(3, "sample_" + number(i));
        raw(2 * std::min(3u, n - i + 1));
      }
    }
  }

  void acquisition(int analyzer) {
    heading(1, "anal" + number(analyzer) + "_acq_block");
    // Mode 4 ends the whole block, so neither clocks, qualifiers nor status tables follow.
    if (byte(2, "acq_mode", code(5)) == 4) return;
    for (int clock = 1; clock <= 4; ++clock) {
      byte(2, "clock_" + number(clock) + "_channel", chance(3) ? 96 : any_byte());
    }
    for (int q = 1; q <= 4; ++q) {
      heading(2, "qual" + number(q) + "_settings");
      // Clock number 4 cuts short this qualifier alone; the next one still follows.
      if (byte(3, "clock_number", code(5)) == 4) continue;
      for (const char* group : {"chan_alloc", "chan_level"}) {
        heading(3, group);
        // The rows run from the high channels down: "chan 95-80" first and "chan 15- 0" last.
        for (int k = 5; k >= 0; --k) word(4, "chan " + range(16 * k + 15, 16 * k));
      }
    }
    for (const char* kind : {"timing", "state"}) {
      heading(2, std::string(kind) + "_acq_status");
      unsigned n = word(3, "#_status_codes", signed_count(5));
      // Zero skips everything left for this kind, the trigger time included. A negative count goes
      // on: the table headings and the closing times are written, with no entries between them.
      if (n == 0) continue;
      heading(3, "status_table");
      unsigned entries = n < 0x8000 ? n : 0;
      // State entries shrink to one byte from version 3 on; timing entries keep two bytes in every
      // version.
      unsigned entry_bytes = std::string(kind) == "state" && v_ >= 3 ? 1 : 2;
      for (unsigned i = 1; i <= entries; i += 3) {
        name(4, "status_" + number(i));
        raw(entry_bytes * std::min(3u, entries - i + 1));
      }
      unsigned prefix = 0;
      if (v_ <= 2) {
        // The prefix takes 0 to 8 of a stamp's eight bytes. With 3, the shared three bytes are
        // written once and each entry holds five; with 8 the entries are empty and their lines all
        // have the same offset.
        prefix = byte(3, "lth_prefix", chance(2) ? 0 : pick(9));
        if (prefix != 0) {
          name(3, "stamp_prefix");
          raw(prefix);
        }
      }
      heading(3, "stamp_table");
      for (unsigned i = 1; i <= entries; ++i) {
        if (v_ <= 2) {  // each entry holds what the prefix leaves of the eight bytes
          name(4, "stamp_" + number(i));
          raw(8 - prefix);
        } else {
          stamp(4, "stamp_" + number(i));
        }
      }
      if (v_ <= 2) {
        // These times, like the trigger time after them, are full stamps that the prefix does not
        // shorten.
        for (const char* time : {"start_time", "last_time", "end_time"}) stamp(3, time);
      }
      stamp(3, "trigger_time");
      if (v_ >= 3) {
        word(3, "trigger_smpnr");
        word(3, "#_meas_samples");
      }
    }
  }

  // ---- Settings section.

  void settings() {
    // Unlike a measurement, this section is present in every file. read_end_ is left as it is,
    // since no later section needs it.
    place(kOffsetSettingsAt);
    heading(0, "SETTINGS");
    byte(1, "sys_flags");
    u32(1, "sys_repeat_time");
    if (v_ >= 1) {
      heading(1, "channel_delays");
      // Six rows of 16 bytes, one byte for each of the 96 channels.
      for (int first = 0; first < 96; first += 16) {
        name(2, "chan " + range(first, first + 15));
        raw(16);
      }
    }
    for (int pod = 1; pod <= 6; ++pod) {
      heading(1, "pod_" + number(pod));
      heading(2, "threshold");
      for (const char* half : {"00-07", "08-15"}) {
        heading(3, half);
        byte(4, "type", code(4));
        if (v_ <= 3) byte(4, "auto_value");
        byte(4, "udef_value");
      }
    }
    analyzer_block(1);
    analyzer_block(2);
    byte(1, "config_active_id", code(16));
    display();
    format_state();
    files();
    trace_state();
    options();
  }

  // ---- Analyzer block with its clocks, labels, trace definition, sequencer, trigger words and disa block.

  void analyzer_block(int analyzer) {
    heading(1, "analyzer_" + number(analyzer));
    string(2, "name");
    byte(2, "flags");
    byte(2, "pod_assignment");
    unsigned clocks = byte(2, "#_clocks", count(2, 5));
    // Drawn ahead of the clock records in every version, though its field stands before them up to
    // version 3 and after them from version 4 on.
    unsigned labels = count(2, 4);
    if (v_ <= 3) byte(2, "#_labels", labels);
    for (unsigned j = 1; j <= clocks; ++j) clock_record(j);
    if (v_ >= 4) byte(2, "#_labels", labels);
    for (unsigned i = 1; i <= labels; ++i) label_record(i);
    trace_definition();
    sequencer();
    trigger_words();
    // Up to version 3 the disa block is unconditional and comes before the option byte. From
    // version 4 on the option byte comes first, and zero means that no disa block follows.
    if (v_ <= 3) {
      disa();
      byte(2, "option");
    } else if (byte(2, "option", chance(2) ? 0 : any_byte()) != 0) {
      disa();
    }
  }

  void clock_record(unsigned j) {
    heading(2, "clock" + number(j));
    string(3, "name");
    byte(3, "flags");
    byte(3, "channel_nr", chance(3) ? 96 : any_byte());
    byte(3, "clock_edge", code(4));
    byte(3, "on_same_as", code(4));
    // Every qualifier takes twelve words, 24 bytes, so this count has a large effect on the
    // offsets after it.
    unsigned quals = byte(3, "#_quals", count(2, 6));  // the names run on past qualifier_4
    for (unsigned q = 1; q <= quals; ++q) {
      heading(3, "qualifier_" + number(q));
      for (int k = 0; k < 12; ++k) word(4, "chan " + range(8 * k, 8 * k + 7));
    }
    if (v_ <= 1) raw(1);  // not listed
  }

  void label_record(unsigned i) {
    heading(2, "label_" + number(i));
    string(3, "name");
    word(3, "flags");
    unsigned channels = byte(3, "#_chans", chance(3) ? 12 + pick(244) : pick(12));
    // From 12 channels up the assignment is six words, 12 bytes, even when the count says 255.
    // Below that it is one byte per channel on a single line, and with none the field is missing.
    if (channels >= 12) {
      heading(3, "chan_assign");
      for (int k = 5; k >= 0; --k) word(4, "pod_" + number(k));
    } else if (channels >= 1) {
      name(3, "chan_assign");
      raw(channels);
    }
    byte(3, "format", code(6));
    if (v_ <= 1) raw(1);  // not listed
    if (v_ >= 4) {
      heading(3, "symbols");
      byte(4, "viewsize", chance(3) ? 0x40 : chance(2) ? 0x80 : any_byte());
      byte(4, "format", code(5));
      for (const char* n : {"max_length", "uniq_length", "max_range"}) byte(4, n);
      word(4, "symbol0");
      unsigned symbols = word(4, "#_symbols", signed_count(3));
      // The sign test has to come first: a count of 0x8000 stands for a negative number, and as an
      // unsigned one it would produce 32768 symbols.
      for (unsigned j = 1; symbols < 0x8000 && j <= symbols; ++j) {
        heading(4, "symbol_" + number(j));
        string(5, "name");
        unsigned flags = byte(5, "flags");
        byte(5, "uniq");
        // A mask depends on its value's flag, so 0x20 without 0x10 adds nothing. Flags of 0x50
        // give value_2 and value_1 without masks, eight bytes in all.
        if (flags & 0x10) {
          u32(5, "value_2");
          if (flags & 0x20) u32(5, "mask_2");
        }
        if (flags & 0x40) {
          u32(5, "value_1");
          if (flags & 0x80) u32(5, "mask_1");
        }
      }
    }
  }

  void trace_definition() {
    heading(2, "Trace");
    byte(3, "seq_type");
    byte(3, "data_stored");
    byte(3, "trigger_pos", code(6));
    heading(3, "final_delay_state");
    byte(4, "delay_type", code(3));
    stamp(4, "wait_value");
    word(4, "fill_value");
    word(4, "clk_count");
    byte(4, "clk_units");
    heading(3, "final_delay_timing");
    byte(4, "delay_type", code(3));
    stamp(4, "wait_value");
    word(4, "fill_value");
    byte(3, "time_compare", code(3));
    word(3, "skew");
    byte(3, "state_compare", code(3));
    if (v_ <= 3) byte(3, "act_analyzer", code(2));
    byte(3, "act_trace_area", code(3));
    byte(3, "act_rundef_id", chance(4) ? any_byte() : 20 + pick(7));
    byte(3, "act_predef", chance(4) ? 99 : code(15));
    byte(3, "flagged_predef", code(15));
    heading(3, "user_defined_seq");
    for (const char* position : {"first", "last", "act"}) {
      heading(4, position);
      word(5, "level", chance(4) ? 0xFFFF : pick(8));
      word(5, "line");
      // The active position has one more word than the first and last ones.
      if (std::string(position) == "act") word(5, "index", chance(4) ? 0xFFFF : pick(20));
    }
    heading(3, "seq_line_type");
    // Each of the eight lines covers six code bytes, so one name stands for all six.
    for (int n = 1; n <= 8; ++n) {
      name(4, "L" + number(n));
      for (int k = 0; k < 6; ++k) b_.byte(code(12));
    }
    for (const char* n : {"tlabel0", "trw0", "trw_act_id", "trw_act_line", "trw_act_tlabel"}) byte(3, n);
    name(3, "trw_line_order");
    // Twelve words under the one name, each zero or with a single bit set.
    for (int k = 0; k < 12; ++k) b_.word(chance(4) ? 0 : 1u << pick(16));
    // A field with an empty name still gets a line of its own; its expected start is the offset
    // and the padding alone.
    word(3, "", 1u << pick(16));
    if (v_ >= 2) {
      unsigned tlabels = byte(3, "#_tlabels", count(2, 5));
      for (unsigned n = 1; n <= tlabels; ++n) {
        heading(3, "tlabel_" + number(n));
        byte(4, "flags");
        byte(4, "reference");
        byte(4, "format", code(6));
      }
    }
  }

  void store_group() {
    byte(4, "type", code(4));
    for (const char* n : {"wrd on/off", "wrd T/F", "clk on/off", "rng on/off", "rng T/F"}) byte(4, n);
  }

  // The layout is the same in all versions. The timeout is a stamp, though, so the group's length
  // depends on the version and, from version 3 on, on the stamp's head byte.
  void condition_group() {
    byte(4, "type", code(3));
    for (const char* n :
         {"wrd on/off", "wrd T/F", "imm on/off", "clk on/off", "rng on/off", "rng T/F", "time on/off"}) {
      byte(4, n, chance(3) ? 0 : any_byte());
    }
    byte(4, "tw7_timing", code(4));
    byte(4, "tw8_timing", code(4));
    byte(4, "glitch", code(5));
    byte(4, "edge", code(5));
    word(4, "times");
    stamp(4, "timeout");
    byte(4, "trigger");
    byte(4, "goto", code(10));
  }

  void sequencer() {
    heading(2, "Sequence");
    // Drawn here because the field moves: up to version 3 it precedes the global store at depth 2,
    // from version 4 on it follows the restart group at depth 3.
    unsigned levels = count(2, 9);
    if (v_ <= 3) byte(2, "#_levels", levels);
    heading(3, "global store");
    store_group();
    heading(3, "restart");
    condition_group();
    if (v_ >= 4) byte(3, "#_levels", levels);
    for (unsigned n = 1; n <= levels; ++n) {
      heading(3, "store_level_" + number(n));
      store_group();
      byte(3, "wait_level_" + number(n));
      heading(3, "if1_level_" + number(n));
      condition_group();
      heading(3, "if2_level_" + number(n));
      condition_group();
    }
  }

  // Twelve words for channels 0 to 95, eight channels a word. The depth is fixed at 4, so the
  // heading above must be at depth 3.
  void channel_rows() {
    for (int k = 0; k < 12; ++k) word(4, "chan " + range(8 * k, 8 * k + 7));
  }

  void trigger_words() {
    heading(2, "trigger_words");
    heading(3, "Edge");
    channel_rows();
    heading(3, "Glitch");
    channel_rows();
    for (int n = 1; n <= 8; ++n) {
      heading(3, "sw" + number(n));
      byte(4, "clk_index", chance(4) ? 0xFF : code(4));
      // sw7 and sw8 alone have these three extra bytes, between the clock index and the channel
      // rows.
      if (n >= 7) {
        byte(4, "mode", code(2));
        word(4, "filter_time");
      }
      channel_rows();
    }
    heading(3, "timeword");
    byte(4, "clk_index", chance(4) ? 0xFF : code(4));
    channel_rows();
    heading(2, "range");
    byte(3, "clock_index", chance(4) ? 0xFF : code(4));
    if (v_ >= 2) byte(3, "cur_tlabel", chance(4) ? 0xFF : any_byte());
    const char* bounds[] = {"user_UB", "user_LB"};  // stored upper bound first up to version 1
    // The bounds trade places from version 2 on, in the bytes as in the names, so the loop below
    // must take them in this order.
    if (v_ >= 2) std::swap(bounds[0], bounds[1]);
    for (const char* bound : bounds) {
      heading(3, bound);
      channel_rows();
    }
  }

  void disa() {
    heading(2, "disa");
    // A zero flag byte is the whole block: the high byte, the switches and the index lists are all
    // left out.
    if (byte(3, "flags", chance(3) ? 0 : 1 + pick(255)) == 0) return;
    raw(1);  // the flag word's high byte, on the same line
    if (v_ >= 4) {
      unsigned switches = byte(3, "#_switches", count(2, 5));
      for (unsigned s = 1; s <= switches; ++s) {
        heading(3, "switch_" + number(s));
        byte(4, "switch_id");
        word(4, "switch_value");
      }
    }
    // The count is written once, by the loop's first clause, and its entries follow with the same
    // unnumbered name. A count of zero writes just the count byte.
    for (unsigned c = byte(3, "#_clocks", count(2, 6)); c > 0; --c) byte(4, "clock_index");
    for (unsigned l = byte(3, "#_labels", count(2, 6)); l > 0; --l) byte(4, "label_index");
  }

  // ---- Display and views.

  void display() {
    heading(1, "display");
    byte(2, "flags");
    if (v_ >= 3) byte(2, "coscroll", code(3));
    byte(2, "current_view");
    // Versions 0 and 1 have eight views and no count field.
    unsigned views = 8;
    if (v_ >= 2) views = byte(2, "#_views", count(4, 12));
    for (unsigned k = 0; k < views; ++k) view_record();
  }

  // A cursor sample: mostly one of the marked or signed edge values.
  unsigned sample_number() {
    constexpr unsigned kMarked[] = {0x7FFF, 0x7FFE, 0xFFFF, 0x8000, 0x0000};
    return chance(2) ? kMarked[pick(5)] : any_word();
  }

  void view_record() {
    unsigned number = byte(2, "view_nr", chance(2) ? pick(8) : any_byte());
    // The flags shrink from three bytes to two in version 4, which moves every later field of the
    // view.
    if (v_ <= 3) {
      u24(3, "flags");
    } else {
      word(3, "flags");
    }
    byte(3, "source", code(3));
    byte(3, "active_id", chance(2) ? pick(72) : any_byte());
    byte(3, "active_label");
    // Version 3 keeps this byte here. Version 4 has it in the list or wave part instead, just
    // before the label count, and earlier versions lack it.
    if (v_ == 3) byte(3, "first_label");
    // The remainder picks the layout, even for numbers past the usual 0 to 7: 5 leaves 1 and is a
    // wave view, 250 leaves 2 and is a list view.
    if (number % 4 < 2) {
      wave_view_part();
    } else {
      list_view_part();
    }
  }

  void list_view_part() {
    for (const char* n : {"Ypos_time", "Rpos_time", "Spos_time"}) stamp(3, n);
    if (v_ >= 3) {
      for (const char* n : {"Ypos_sample", "Rpos_sample", "Spos_sample"}) word(3, n, sample_number());
      for (const char* n : {"Ypos_occur", "Rpos_occur", "Spos_occur", "Trig_occur"}) byte(3, n);
    }
    byte(3, "dial_object", code(8));
    byte(3, "dial_mode", code(9));
    if (v_ >= 4) byte(3, "first_label");
    unsigned labels = byte(3, "#_labels", count(2, 4));
    for (unsigned k = 1; k <= labels; ++k) {
      heading(3, "list_label_" + number(k));
      byte(4, "format", code(6));
      unsigned type = byte(4, "type", code(7));
      // The two spellings are different listing names: type 1 gets the capital, types 2 and 6 the
      // small letter, and other types have no such byte.
      if (type == 1) byte(4, "Reference");
      if (type == 2 || type == 6) byte(4, "reference");
      heading(4, "find_pattern");
      for (const char* pattern : {"values", "dont_care"}) {
        heading(5, pattern);
        // low must be signed: it ends the loop by going from 0 to -16.
        for (int low = 80; low >= 0; low -= 16) word(6, "ch " + range(low + 15, low));
      }
    }
  }

  void wave_view_part() {
    stamp(3, "T/div");
    for (const char* n : {"Xpos_time", "Rpos_time", "Spos_time"}) stamp(3, n);
    if (v_ >= 3) {
      word(3, "S/div");
      for (const char* n : {"Xpos_sample", "Rpos_sample", "Spos_sample"}) word(3, n, sample_number());
    }
    byte(3, "Yscale");
    byte(3, "dial_object", code(8));
    byte(3, "dial_mode", code(9));
    byte(3, "value_at", code(5));
    if (v_ >= 4) byte(3, "first_label");
    unsigned labels = byte(3, "#_labels", count(2, 4));
    for (unsigned k = 1; k <= labels; ++k) {
      heading(3, "wave_label_" + number(k));
      byte(4, "flags");
      byte(4, "Reference");
      byte(4, "channel", chance(3) ? 96 : any_byte());
      // Eight more bytes a label from version 3 on.
      if (v_ >= 3) {
        u32(4, "min_graph");
        u32(4, "max_graph");
      }
    }
  }

  // ---- Format-editor state, files, trace state and options.

  void format_state() {
    heading(1, "format");
    byte(2, "act_analyzer", code(2));
    for (int analyzer = 1; analyzer <= 2; ++analyzer) {
      heading(2, "analyzer_" + number(analyzer));
      heading(3, "active_pos");
      byte(4, "actid", code(9));
      for (const char* n : {"ActClk/Lab", "ActQual", "ActGroup", "ActChan"}) byte(4, n);
      byte(3, "Pod_0", code(5));
      byte(3, "Label_0");
    }
  }

  void files() {
    heading(1, "io");
    for (const char* n : {"loadfile", "savefile", "autoload"}) string(2, n);
    if (v_ >= 4) string(2, "file_mask");
  }

  void trace_state() {
    // Before version 4 this part does not exist, not even as a heading.
    if (v_ < 4) return;
    heading(1, "trace");
    byte(2, "act_analyzer", code(2));
  }

  void options() {
    heading(1, "options");
    unsigned count_ = byte(2, "#options", count(3, 6));
    for (unsigned k = 0; k < count_; ++k) {
      heading(2, "option_" + number(k));
      // Version 4 turns the two fields round and lists the name one level higher, at depth 2,
      // while the flags stay at depth 3.
      if (v_ <= 3) {
        byte(3, "flags");
        string(3, "name");
      } else {
        string(2, "name");
        byte(3, "flags");
      }
      heading(3, "code");
      byte(4, "release_nr");
      byte(4, "version_nr");
      byte(4, "option_id", chance(2) ? 1 + pick(50) : any_byte());  // 27, 28 and 51 to 128 have no name
      byte(4, "option_type", chance(2) ? 0 : any_byte());
    }
  }

  std::mt19937 rng_;
  int v_;
  // Its size is the offset given to each noted line, so a name must be noted before its bytes are
  // written.
  MeasurementBuilder b_;
  // In file order: the offsets never decrease, but neighbours may share one.
  std::vector<NamedLine> lines_;
  uint32_t read_end_ = 0;  // where the reader stands after the last section listed
};

}  // namespace

// The version goes into the header and steers the layout by comparisons, so one above 4 is laid
// out like 4 and one below 0 like 0.
RandomMeasurement random_measurement(uint32_t seed, int version) {
  return Generator(seed, version).file();
}

std::string line_start(const NamedLine& line) {
  char offset[16];
  std::snprintf(offset, sizeof offset, "%06x", static_cast<unsigned>(line.offset));
  std::string s = offset;
  // Pads to the column where the name begins, two more for each depth: offset 28 at depth 1 gives
  // "00001c" and three spaces. The depth must not be negative, or the digits would be cut.
  s.resize(static_cast<size_t>(7 + 2 * line.depth), ' ');
  return s + line.name;
}

}  // namespace kvtest

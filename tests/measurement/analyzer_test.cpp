// Analyzer blocks: the analyzer's own fields, clocks and qualifiers, and the version-dependent order of
// "#_labels", the disa block and "option"; whole files of every version listed to the analyzers' end.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::BlockResult;
using kvtest::joined;
using kvtest::lines_of;
using kvtest::MeasurementBuilder;

// The line of a heading or field without contents: offset, and the name at its depth.
std::string heading(size_t offset, int depth, const std::string& name) {
  // The offset takes six columns, so a name at depth 1 starts at column 9, at depth 2 at column 11
  // and at depth 3 at column 13. The tests below that pick lines by column rely on these numbers.
  return kvtest::offset_text(offset) + std::string(static_cast<size_t>(2 * depth + 1), ' ') + name;
}

// The lines of the listing from the first one that begins with `from` to the end.
std::vector<std::string> lines_from(const std::string& listing, const std::string& from) {
  // The search compares prefixes, so `from` may be a bare heading that has more text behind it in
  // the listing. When no line matches, the result is empty and the caller's comparison fails
  // instead of reading past the end.
  auto lines = lines_of(listing);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(from)) return {lines.begin() + static_cast<long>(i), lines.end()};
  }
  return {};
}

// The lines up to, not including, the first one that begins with `to`.
std::vector<std::string> lines_before(const std::string& listing, const std::string& to) {
  // If no line begins with `to`, the whole listing is returned, so a missing end mark shows up as
  // surplus lines in the comparison.
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(listing)) {
    if (line.starts_with(to)) break;
    kept.push_back(line);
  }
  return kept;
}

// The form of a time stamp depends on the version: versions 0 to 2 use the builder's stamp8, later
// ones stamp_var. trace_to_range() calls this wherever a stamp stands, so the choice is made in
// one place.
void stamp(MeasurementBuilder& b, int version) {
  if (version <= 2) {
    b.stamp8(0, 0);
  } else {
    b.stamp_var(0);
  }
}

// What stands between an analyzer's labels and its disa block: the trace definition with `tlabels` time
// labels, the sequencer with `levels` levels, the trigger words and the range; every other byte 0.
void trace_to_range(MeasurementBuilder& b, int version, unsigned levels = 0, unsigned tlabels = 0) {
  // The order and size of each piece must agree with what the listing code reads. One byte too
  // many or too few moves everything behind it, and the checks on the offsets of disa and "option"
  // and on the end offset fail.
  b.fill(3);  // seq_type, data_stored, trigger_pos
  b.byte(0);  // final_delay_state
  stamp(b, version);
  b.word(0).word(0).byte(0);
  b.byte(0);  // final_delay_timing
  stamp(b, version);
  b.word(0);
  b.byte(0).word(0).byte(0);    // time_compare, skew, state_compare
  if (version <= 3) b.byte(0);  // act_analyzer
  b.fill(4);                    // act_trace_area .. flagged_predef
  b.fill(14);                   // user_defined_seq
  b.fill(6 * 8);                // seq_line_type
  b.fill(5);                    // tlabel0 .. trw_act_tlabel
  b.fill(24 + 2);               // trw_line_order and the word behind it
  // Versions 0 and 1 have no count of time labels here, so `tlabels` has no effect for them. From
  // version 2 on the count byte is written even when it is 0, and each label adds three bytes, the
  // second being its index.
  if (version >= 2) {
    b.byte(tlabels);
    for (unsigned t = 0; t < tlabels; ++t) b.raw({0x10, t, 0});
  }
  // One condition is 12 bytes, a word, a stamp and two bytes. It captures `version` because the
  // stamp inside makes its layout depend on the version. It is written once for restart and twice
  // for each sequence level.
  auto condition = [&] {
    b.fill(12).word(0);
    stamp(b, version);
    b.byte(0).byte(0);
  };
  // The level count stands ahead of the global store up to version 3 and behind the restart
  // condition in version 4. Exactly one of the two writes runs for versions 0 to 4, and the levels
  // themselves follow in the same place either way.
  if (version <= 3) b.byte(levels);
  b.fill(6);    // global store
  condition();  // restart
  if (version == 4) b.byte(levels);
  for (unsigned l = 0; l < levels; ++l) {
    b.fill(6).byte(0x0c);
    condition();
    condition();
  }
  // The sum counts 24 bytes each for Edge and Glitch, six blocks of 25 and two of 28 for the eight
  // switches, and 25 for the timeword: 279 bytes of 0.
  b.fill(24 + 24 + 6 * 25 + 2 * 28 + 25);  // Edge, Glitch, sw1 to sw8, timeword
  b.byte(0xff);                            // range: clock_index
  if (version >= 2) b.byte(0xff);          // cur_tlabel
  b.fill(2 * 24);
}

// Runs the analyzer listing on the block alone, without a file header, so offset 0 is the
// analyzer's first byte and the version has to be passed in. Expected offsets can therefore be
// taken straight from the builder.
BlockResult list_one_analyzer(const MeasurementBuilder& b, int version) {
  // The settings section leaves its last threshold on top, at depth 1.
  return kvtest::list_block([](kvfile::Walk& w) { kvfile::list_analyzers(w, 1); }, b.bytes(), version, 1);
}

TEST(AnalyzerBlock, ClocksAndQualifiersAtTheirColumns) {
  MeasurementBuilder b;
  // The name with its closing zero takes bytes 0 to 4, then come flags, pods, two clocks and no
  // labels. The label count stands ahead of the clocks because the block is written for version 2.
  b.string("ANAL").byte(0x01).byte(0x05).byte(2).byte(0);
  // The flags are listed from the lowest bit up: 0x12 has bits 1 and 4 set, which gives
  // POS_POLARITY and USED_BY_DISA, with the other three names negated. Channel 96 is the value
  // listed as unassigned; clock2 below uses 95, the last value ahead of it.
  b.string("CLK").byte(0x12).byte(96).byte(1).byte(3).byte(1);
  // A qualifier is 24 bytes, two for every eight channels, here four words and 16 zero bytes. Each
  // channel has two bits, read from the high end: 00 is ".", 01 is H, 10 is L and 11 is "?". So
  // 0x12, or 00 01 00 10, lists as ". H . L".
  b.word(0x1200).word(0x4000).word(0x0002).word(0xc000).fill(16);
  b.string("").byte(0).byte(95).byte(255).byte(4).byte(0);
  trace_to_range(b, 2);
  b.byte(0).byte(1);  // disa not valid, option
  auto r = list_one_analyzer(b, 2);
  // The two clocks end at 0x2f, so Trace must start at 0x30. Cutting the listing there keeps the
  // long trace part out of the expected text.
  EXPECT_EQ(joined(lines_before(r.out, "000030     Trace")),
            joined({
                "000000   analyzer_1",
                "000000     name             41 4e 41 4c 00    --> \"ANAL\"",
                "000005     flags            01                --> ANAL_ON,",
                "                                                  !ANAL_SEQ_CHECK",
                "000006     pod_assignment   05                --> pod_3, pod_1",
                "000007     #_clocks         02                --> 2",
                "000008     #_labels         00                --> 0",
                "000009     clock1",
                "000009       name           43 4c 4b 00       --> \"CLK\"",
                "00000d       flags          12                --> !DISA_CLOCK,",
                "                                                  POS_POLARITY,",
                "                                                  !TIMING_LABEL,",
                "                                                  !STORE_TIMING,",
                "                                                  USED_BY_DISA",
                "00000e       channel_nr     60                --> No channel assigned",
                "00000f       clock_edge     01                --> Rising",
                "000010       on_same_as     03                --> clock_4",
                "000011       #_quals        01                --> 1",
                "000012       qualifier_1",
                "000012         chan  0- 7   12 00             --> . H . L . . . .",
                "000014         chan  8-15   40 00             --> H . . . . . . .",
                "000016         chan 16-23   00 02             --> . . . . . . . L",
                "000018         chan 24-31   c0 00             --> ? . . . . . . .",
                "00001a         chan 32-39   00 00             --> . . . . . . . .",
                "00001c         chan 40-47   00 00             --> . . . . . . . .",
                "00001e         chan 48-55   00 00             --> . . . . . . . .",
                "000020         chan 56-63   00 00             --> . . . . . . . .",
                "000022         chan 64-71   00 00             --> . . . . . . . .",
                "000024         chan 72-79   00 00             --> . . . . . . . .",
                "000026         chan 80-87   00 00             --> . . . . . . . .",
                "000028         chan 88-95   00 00             --> . . . . . . . .",
                "00002a     clock2",
                "00002a       name           00                --> \"\"",
                "00002b       flags          00                --> !DISA_CLOCK,",
                "                                                  !POS_POLARITY,",
                "                                                  !TIMING_LABEL,",
                "                                                  !STORE_TIMING,",
                "                                                  !USED_BY_DISA",
                "00002c       channel_nr     5f                --> 95",
                "00002d       clock_edge     ff                --> ????",
                "00002e       on_same_as     04                --> None",
                "00002f       #_quals        00                --> 0",
            }));
  // The last two bytes are the disa flags and "option". The disa heading takes no byte itself, so
  // it shares its offset with the flags line below it.
  EXPECT_EQ(lines_from(r.out, heading(b.size() - 2, 2, "disa")),
            std::vector<std::string>({
                heading(b.size() - 2, 2, "disa"),
                heading(b.size() - 2, 3, "flags") + "          00                --> Not valid",
                heading(b.size() - 1, 2, "option") + "           01                --> option_0",
            }));
  EXPECT_TRUE(r.completed) << r.err;
  // The walk must stop exactly at the end of the block and back at the depth it started from,
  // because the next section continues from both.
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 1);
}

TEST(AnalyzerBlock, FieldCodes) {
  struct Case {
    unsigned pods, channel, edge, same_as;
    std::vector<std::string> lines;  // pod_assignment, then channel_nr, clock_edge and on_same_as of clock1
  };
  const Case cases[] = {
      {0x3f,
       0,
       0,
       0,
       {"000002     pod_assignment   3f                --> pod_6, pod_5, pod_4, pod_3, pod_2, pod_1",
        "000007       channel_nr     00                --> 0",
        "000008       clock_edge     00                --> None",
        "000009       on_same_as     00                --> clock_1"}},
      {0x00,
       97,
       2,
       255,
       {"000002     pod_assignment   00                --> No pods assigned",
        "000007       channel_nr     61                --> 97",
        "000008       clock_edge     02                --> Falling",
        "000009       on_same_as     ff                --> None"}},
      {0x80,
       255,
       3,
       2,
       {"000002     pod_assignment   80                --> ",
        "000007       channel_nr     ff                --> 255",
        "000008       clock_edge     03                --> Any",
        "000009       on_same_as     02                --> clock_3"}},
      {0x60,
       96,
       4,
       1,
       {"000002     pod_assignment   60                --> pod_6",
        "000007       channel_nr     60                --> No channel assigned",
        "000008       clock_edge     04                --> ????",
        "000009       on_same_as     01                --> clock_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    MeasurementBuilder b;
    b.string("").byte(0).byte(c.pods).byte(1).byte(0);
    b.string("").byte(0).byte(c.channel).byte(c.edge).byte(c.same_as).byte(0);
    trace_to_range(b, 3);
    b.byte(0).byte(0);
    auto r = list_one_analyzer(b, 3);
    std::vector<std::string> fields;
    for (const std::string& line : lines_of(r.out)) {
      for (const char* name : {"pod_assignment", "channel_nr", "clock_edge", "on_same_as"}) {
        // pod_assignment belongs to the analyzer and starts at column 11; the other three belong
        // to the clock and start at column 13. Comparing the position also ignores lines that hold
        // such a name elsewhere.
        if (line.find(name) == 11 || line.find(name) == 13) fields.push_back(line);
      }
    }
    EXPECT_EQ(fields, c.lines);
    EXPECT_TRUE(r.completed) << r.err;
  }
}

TEST(AnalyzerBlock, QualifiersBeyondTheFourthAreNamedByNumber) {
  MeasurementBuilder b;
  b.string("").byte(0).byte(0).byte(1).byte(0);
  // Five qualifiers of 24 bytes follow the count. The first starts at 0x0b and each next one 0x18
  // further on, which gives the offsets 0x23, 0x3b, 0x53 and 0x6b expected below.
  b.string("").byte(0).byte(0).byte(0).byte(0).byte(5).fill(5 * 24);
  trace_to_range(b, 3);
  b.byte(0).byte(0);
  auto r = list_one_analyzer(b, 3);
  std::vector<std::string> headings;
  for (const std::string& line : lines_of(r.out)) {
    if (line.find("qualifier_") == 13) headings.push_back(line);
  }
  EXPECT_EQ(headings,
            std::vector<std::string>({heading(0x0b, 3, "qualifier_1"), heading(0x23, 3, "qualifier_2"),
                                      heading(0x3b, 3, "qualifier_3"), heading(0x53, 3, "qualifier_4"),
                                      heading(0x6b, 3, "qualifier_5")}));
  EXPECT_EQ(r.offset, b.size());
}

TEST(AnalyzerBlock, FieldOrderFollowsTheVersion) {
  // One clock and one label: "#_labels" stands ahead of the clocks up to version 3 and behind them in
  // version 4; a clock takes one unlisted byte more in versions 0 and 1; the disa block stands ahead of
  // "option" up to version 3, behind it in version 4 and only when "option" is not 0.
  struct Case {
    int version;
    unsigned option;
  };
  const std::set<std::string> block_fields = {"analyzer_1", "#_clocks", "#_labels", "clock1",
                                              "label_1",    "Trace",    "disa",     "option"};
  // Version 4 runs twice because its disa block depends on "option": with 0 the expected list has
  // no disa line, so one that is listed anyway fails the comparison.
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 0}, Case{3, 1}, Case{4, 0}, Case{4, 2}}) {
    // The trace number joins both values: 42 stands for version 4 with option 2.
    SCOPED_TRACE(c.version * 10 + static_cast<int>(c.option));
    MeasurementBuilder b;
    std::vector<std::string> expected = {heading(0, 1, "analyzer_1")};
    b.string("").byte(0).byte(0);
    // Each expected line is added before its bytes are written, since b.offset() is the field's
    // own offset only at that moment.
    expected.push_back(heading(b.offset(), 2, "#_clocks") + "         01                --> 1");
    b.byte(1);
    auto labels_count = [&] {
      expected.push_back(heading(b.offset(), 2, "#_labels") + "         01                --> 1");
      b.byte(1);
    };
    if (c.version <= 3) labels_count();
    expected.push_back(heading(b.offset(), 2, "clock1"));
    b.string("").fill(5);
    // The filler is not 0, so a reader that took it for the next field would find an odd value
    // there as well as a shifted offset.
    if (c.version <= 1) b.byte(0xee);
    if (c.version == 4) labels_count();
    expected.push_back(heading(b.offset(), 2, "label_1"));
    b.string("").word(0).byte(0).byte(0);
    if (c.version <= 1) b.byte(0xee);
    // Version 4 adds nine bytes to a label. The last word is the symbol count, so with 0 no symbol
    // follows.
    if (c.version == 4) b.fill(5).word(0).word(0);
    expected.push_back(heading(b.offset(), 2, "Trace"));
    trace_to_range(b, c.version);
    auto disa = [&] {
      expected.push_back(heading(b.offset(), 2, "disa"));
      b.byte(0);
    };
    if (c.version <= 3) disa();
    char option_line[80];
    std::snprintf(option_line, sizeof option_line, "           %02x                --> %s", c.option,
                  c.option == 0   ? "No option"
                  : c.option == 1 ? "option_0"
                                  : "option_1");
    expected.push_back(heading(b.offset(), 2, "option") + option_line);
    b.byte(c.option);
    if (c.version == 4 && c.option != 0) disa();

    auto r = list_one_analyzer(b, c.version);
    std::vector<std::string> listed;
    for (const std::string& line : lines_of(r.out)) {
      // The search starts behind the six offset columns. Lines that begin with a blank continue a
      // flag list and have no offset, and a name beyond column 11 lies deeper than the analyzer's
      // own fields; both are skipped. A line with nothing behind its offset gives npos, which is
      // also above 11.
      size_t name = line.find_first_not_of(' ', 6);
      if (line.empty() || line[0] == ' ' || name > 11) continue;
      // The whole word up to the next blank is looked up, not a prefix. For a heading without
      // contents no blank follows, and substr then takes the rest of the line.
      if (block_fields.contains(line.substr(name, line.find(' ', name) - name))) listed.push_back(line);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, b.size());
    EXPECT_EQ(r.depth, 1);
  }
}

TEST(AnalyzerBlock, CutBlockIsPrematureEof) {
  MeasurementBuilder b;
  b.string("A").byte(0).byte(0).byte(1).byte(0);
  // The clock promises one qualifier, but only three of its 24 bytes are there. The first word is
  // complete at 0x0c; the second, at 0x0e, has just one of its two bytes.
  b.string("").fill(4).byte(1).word(0x4000).byte(0);
  auto r = list_one_analyzer(b, 3);
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.err, "block.mf : Premature EOF\n");
  auto lines = lines_of(r.out);
  // This has to be an ASSERT, as the next check indexes the second line from the end.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "00000c         chan  0- 7   40 00             --> H . . . . . . .");
  // The name is listed before its bytes are read, so the cut field shows its offset and name with
  // nothing behind them.
  EXPECT_EQ(lines.back(), "00000e         chan  8-15");
}

// An analyzer block that holds every record kind: clocks with qualifiers, labels of the three channel
// forms, symbols with every bound combination (version 4), time labels and sequence levels, and a disa
// block with switches (version 4: only when `option` is not 0). The headings it holds, and its option
// line, are added to `marks` as the listing must show them.
void full_analyzer_block(MeasurementBuilder& b, int version, int index, unsigned option,
                         std::vector<std::string>& marks) {
  marks.push_back(heading(b.offset(), 1, index == 0 ? "analyzer_1" : "analyzer_2"));
  b.string(index == 0 ? "FIRST ANALYZER" : "SECOND").byte(0x03).byte(0x3f).byte(2);
  if (version <= 3) b.byte(3);
  marks.push_back(heading(b.offset(), 2, "clock1"));
  b.string("CLOCK").raw({0x1f, 5, 1, 4, 2});
  marks.push_back(heading(b.offset(), 3, "qualifier_1"));
  // 0x1b is 00 01 10 11, so every byte holds all four channel codes; 0xe4 in the second qualifier
  // holds them in reverse order.
  b.fill(24, 0x1b);
  marks.push_back(heading(b.offset(), 3, "qualifier_2"));
  b.fill(24, 0xe4);
  if (version <= 1) b.byte(0xee);
  marks.push_back(heading(b.offset(), 2, "clock2"));
  b.string("").raw({0, 96, 3, 0, 0});
  if (version <= 1) b.byte(0xee);
  if (version == 4) b.byte(3);

  // Writes the part of a label that only version 4 has and does nothing for other versions.
  // `count_word` is written as given, not taken from the list, so a caller with symbols must pass
  // their exact number.
  auto symbols_part = [&](std::initializer_list<unsigned> symbol_flags, unsigned count_word) {
    if (version != 4) return;
    b.raw({0x40, 1, 8, 2, 1}).word(0).word(count_word);
    int n = 1;
    for (unsigned flags : symbol_flags) {
      marks.push_back(heading(b.offset(), 4, "symbol_" + std::to_string(n++)));
      b.string("SYMBOL").byte(flags).byte(0);
      bool value_2 = flags & 0x10, value_1 = flags & 0x40;
      // Bits 0x10 and 0x40 each bring one long, and 0x20 and 0x80 add a second one only when their
      // partner is set. So 0x20 alone gives none, 0xd0 gives three (one for value_2, two for
      // value_1) and 0xf0 gives four.
      int longs = value_2 + (value_2 && (flags & 0x20)) + value_1 + (value_1 && (flags & 0x80));
      for (int l = 0; l < longs; ++l) b.u32(0x80000000u + static_cast<uint32_t>(l));
    }
  };
  marks.push_back(heading(b.offset(), 2, "label_1"));
  b.string("NO CHANNELS").word(0x0100).byte(0).byte(2);
  if (version <= 1) b.byte(0xee);
  symbols_part({}, 0);
  marks.push_back(heading(b.offset(), 2, "label_2"));
  // The count 7 is followed by seven single bytes. In label_3 below, the count 16 is followed by
  // six words instead, so the first word of a label also decides how its channel data is laid out.
  b.string("BYTES").word(0x0001).byte(7).raw({1, 2, 3, 4, 5, 0x80, 0xff}).byte(3);
  if (version <= 1) b.byte(0xee);
  // Twelve flag bytes for a count of 12; changing the list means changing the number too, or the
  // reader runs into the next label or stops short of it.
  symbols_part({0x00, 0x10, 0x20, 0x30, 0x40, 0x80, 0xc0, 0x50, 0x70, 0xd0, 0xf0, 0xff}, 12);
  marks.push_back(heading(b.offset(), 2, "label_3"));
  b.string("PODS").word(0x0800).byte(16).word(0xffff).word(0).word(1).word(0x8000).word(0x00ff).word(0).byte(
      5);
  if (version <= 1) b.byte(0xee);
  symbols_part({}, 0xffff);  // a negative count lists no symbol

  marks.push_back(heading(b.offset(), 2, "Trace"));
  trace_to_range(b, version, 2, 2);
  // A block that is not valid consists of its flags byte alone. The switches with their count
  // exist only in version 4.
  auto disa = [&](bool valid) {
    marks.push_back(heading(b.offset(), 2, "disa"));
    if (!valid) {
      b.byte(0);
      return;
    }
    b.raw({0x01, 0x03});
    if (version == 4) {
      b.byte(2);
      marks.push_back(heading(b.offset(), 3, "switch_1"));
      b.byte(1).word(0x0010);
      marks.push_back(heading(b.offset(), 3, "switch_2"));
      b.byte(2).word(0xffff);
    }
    b.byte(2).raw({0, 1}).byte(1).byte(2);
  };
  // Up to version 3 the block is present in both analyzers, valid in the first and not valid in
  // the second, so both forms are listed in one file.
  if (version <= 3) disa(index == 0);
  marks.push_back(heading(b.offset(), 2, "option"));
  b.byte(option);
  if (version == 4 && option != 0) disa(true);
}

TEST(AnalyzerBlocks, EveryVersionListsToTheBlocksEnd) {
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    MeasurementBuilder b;
    b.header({.version = static_cast<unsigned>(version)});
    b.place_settings();
    // These bytes bring the settings section up to its first analyzer. Their number depends on the
    // version: 96 bytes are there only from version 1 on, and the last part is 36 bytes up to
    // version 3 and 24 in version 4.
    b.byte(0x01).u32(60);
    if (version >= 1) b.fill(96);
    b.fill(6 * 2 * (version <= 3 ? 3 : 2));
    std::vector<std::string> marks;
    // The first analyzer gets option 1 and the second option 0, so in version 4 only the first has
    // a disa block. Both add to the same `marks`, which keeps the headings in file order.
    full_analyzer_block(b, version, 0, 1, marks);
    full_analyzer_block(b, version, 1, 0, marks);
    // The settings section goes on with the display's first field; the file is cut there.
    marks.push_back(heading(b.offset(), 1, "config_active_id"));

    auto r = kvtest::list(b.bytes(), {"-ps"});
    // The file ends inside the settings section, so a failing status and this message are the
    // expected result; they show that the listing got through both analyzers without an earlier
    // error.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n");
    auto lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), marks.back());
    // Every heading at its offset, in file order.
    auto line = lines.begin();
    // `line` only moves forward, so a heading that is listed too early is not found any more.
    // Lines between the marks are passed over, and only the start of a line has to match.
    for (const std::string& mark : marks) {
      while (line != lines.end() && !line->starts_with(mark)) ++line;
      EXPECT_NE(line, lines.end()) << mark;
      // Once the end is reached no later mark can match, so the loop stops after the first missing
      // one instead of reporting all that follow.
      if (line == lines.end()) break;
    }
  }
}

}  // namespace

// The Trace block of an analyzer block, listed on its own as the analyzer block calls it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::BlockResult;
using kvtest::interp_of;
using kvtest::MeasurementBuilder;

// Lists the Trace block from the bytes with the name stack as the analyzer block leaves it: "SETTINGS" at
// depth 0, the analyzer's heading at 1 and its last field at 2.
BlockResult list_trace(const std::string& bytes, int version) {
  // The 2 is the depth at which the walk starts, and the tests expect it back unchanged on return.
  // The file name turns up in the message for input that ends early.
  return kvtest::list_block([](kvfile::Walk& w) { kvfile::list_trace_definition(w, 0); }, bytes, version, 2,
                            "trace.mf");
}

// The fields of a Trace block, each as written to the file.
struct Trace {
  // The defaults describe a block in which many fields show a named value, so a test changes just
  // the member it is about. Members are unsigned even where the listing treats the word as signed,
  // which lets a case write 0xFFFF for -1.
  unsigned seq_type = 1, data_stored = 0x04, trigger_pos = 2;
  unsigned state_delay = 2;
  // 200 counts x 5 ns = 1000 ns, listed as "1 us".
  uint64_t state_wait = 200;  // counts of 5 ns
  // clk_units is a bit mask: 0x05 has bits 0 and 2 set and is listed as clock_1+clock_3.
  unsigned state_fill = 50, clk_count = 3, clk_units = 0x05;
  unsigned timing_delay = 1;
  uint64_t timing_wait = 0;
  unsigned timing_fill = 25;
  unsigned time_compare = 0, skew = 4, state_compare = 1, act_analyzer = 1;
  unsigned act_trace_area = 1, act_rundef_id = 20, act_predef = 99, flagged_predef = 8;
  unsigned first_level = 0, first_line = 0, last_level = 7, last_line = 5;
  // 0xFFFF is a special value in both places: as act_level it is listed as "default store or
  // restart", as act_index as SEQ_ID_LEVEL. The same word in first_level is plain arithmetic, -1 +
  // 1, and gives L0.
  unsigned act_level = 0xFFFF, act_line = 2, act_index = 0xFFFF;
  // One row for each of the levels L1 to L8, six codes to a row. The first three rows run through
  // the codes 0 to 12 and add 255: 0 to 9 have names, 10 is shown as a dot, and 11, 12 and 255 as
  // a question mark.
  std::array<std::array<unsigned, 6>, 8> line_types{{{0, 1, 10, 10, 10, 10},
                                                     {2, 3, 4, 5, 6, 7},
                                                     {8, 9, 10, 11, 12, 255},
                                                     {10, 10, 10, 10, 10, 10},
                                                     {10, 10, 10, 10, 10, 10},
                                                     {10, 10, 10, 10, 10, 10},
                                                     {10, 10, 10, 10, 10, 10},
                                                     {10, 10, 10, 10, 10, 10}}};
  // trw_act_tlabel is listed relative to tlabel0: 3 + 2 gives tlabel_5. For tlabel0, trw0,
  // trw_act_line and trw_act_tlabel, 0xFF means "not defined".
  unsigned tlabel0 = 3, trw0 = 0xFF, trw_act_id = 1, trw_act_line = 0xFF, trw_act_tlabel = 2;
  // A word is named after its lowest set bit, so 0x0006 is listed as sw2. Both 0x0000 and 0x8000
  // are listed as "none". The thirteenth word is listed as a field of its own with an empty name,
  // which is why its line carries an offset again.
  std::array<unsigned, 13> line_order{0x0001, 0x0100, 0x8000, 0x0400, 0x0800, 0x1000, 0x2000,
                                      0x4000, 0x0000, 0x0006, 0x0040, 0x0200, 0x0080};
  // The flags decide how the reference is read: with 0x10 (FOR_CLOCK) set it names a clock,
  // otherwise a label. Both are numbered from one in the listing, so reference 1 becomes clock_2
  // in the first default record and label_2 in the second.
  struct TimeLabel {
    unsigned flags, reference, format;
  };
  std::vector<TimeLabel> tlabels{{0x10, 1, 3}, {0x23, 1, 9}};
};

// Writes the members in file order, which is the order the listing has to read them in; a field
// moved here shifts the offsets of those behind it. With the default values a block takes 130
// bytes in versions 0 and 1, 137 in version 2, 124 in version 3 and 123 in version 4.
std::string bytes_of(const Trace& t, int version) {
  MeasurementBuilder b;
  // Up to version 2 a stamp has a fixed eight bytes; from version 3 on its length depends on the
  // value. Offsets behind the first stamp therefore differ between versions even where the fields
  // are the same.
  auto stamp = [&](uint64_t count) {
    if (version <= 2) {
      b.stamp8_count(count);
    } else {
      b.stamp_var(count);
    }
  };
  b.byte(t.seq_type).byte(t.data_stored).byte(t.trigger_pos);
  b.byte(t.state_delay);
  stamp(t.state_wait);
  b.word(t.state_fill).word(t.clk_count).byte(t.clk_units);
  b.byte(t.timing_delay);
  stamp(t.timing_wait);
  b.word(t.timing_fill);
  b.byte(t.time_compare).word(t.skew).byte(t.state_compare);
  // act_analyzer is present up to version 3 only.
  if (version <= 3) b.byte(t.act_analyzer);
  b.byte(t.act_trace_area).byte(t.act_rundef_id).byte(t.act_predef).byte(t.flagged_predef);
  b.word(t.first_level).word(t.first_line).word(t.last_level).word(t.last_line);
  b.word(t.act_level).word(t.act_line).word(t.act_index);
  for (const auto& row : t.line_types) {
    for (unsigned type : row) b.byte(type);
  }
  b.byte(t.tlabel0).byte(t.trw0).byte(t.trw_act_id).byte(t.trw_act_line).byte(t.trw_act_tlabel);
  for (unsigned word : t.line_order) b.word(word);
  // Versions 0 and 1 end with the line order. From version 2 on a count byte follows, then three
  // bytes for each record. The count has to fit into one byte, so a test may give at most 255
  // labels.
  if (version >= 2) {
    b.byte(static_cast<unsigned>(t.tlabels.size()));
    for (const auto& label : t.tlabels) b.byte(label.flags).byte(label.reference).byte(label.format);
  }
  return b.bytes();
}

// A whole block of version 2, reviewed once line by line: depths, columns, the delay groups, the
// user-defined sequence, the line types, the line-order groups with the word of empty name, time labels.
TEST(TraceDefinition, ListsEveryFieldOfVersion2AtItsColumns) {
  Trace t;
  std::string bytes = bytes_of(t, 2);
  BlockResult r = list_trace(bytes, 2);
  // Stops the test if the walk ended early, so that the reason in r.err is reported instead of a
  // long text mismatch.
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000     Trace\n"
            "000000       seq_type       01                --> SEQ_USERDEF\n"
            "000001       data_stored    04                --> STATE\n"
            "000002       trigger_pos    02                --> CENTER\n"
            "000003       final_delay_state\n"
            "000003         delay_type   02                --> COUNT\n"
            "000004         wait_value   00 00 00 00 00 00\n"
            "                            00 c8             --> 1 us\n"
            "00000c         fill_value   00 32             --> 50%\n"
            "00000e         clk_count    00 03             --> 3\n"
            "000010         clk_units    05                --> clock_1+clock_3\n"
            "000011       final_delay_timing\n"
            "000011         delay_type   01                --> FILL\n"
            "000012         wait_value   00 00 00 00 00 00\n"
            "                            00 00             --> 0\n"
            "00001a         fill_value   00 19             --> 25%\n"
            "00001c       time_compare   00                --> OFF\n"
            "00001d       skew           00 04             --> 20 ns\n"
            "00001f       state_compare  01                --> EQUAL\n"
            "000020       act_analyzer   01                --> analyzer_2\n"
            "000021       act_trace_area 01                --> SEQUENCE\n"
            "000022       act_rundef_id  14                --> GEN_ID_ANAL\n"
            "000023       act_predef     63                --> NOT_DEFINED\n"
            "000024       flagged_predef 08                --> STATE_SEQ_1\n"
            "000025       user_defined_seq\n"
            "000025         first\n"
            "000025           level      00 00             --> L1\n"
            "000027           line       00 00             --> 0\n"
            "000029         last\n"
            "000029           level      00 07             --> L8\n"
            "00002b           line       00 05             --> 5\n"
            "00002d         act\n"
            "00002d           level      ff ff             --> default store or restart\n"
            "00002f           line       00 02             --> 2\n"
            "000031           index      ff ff             --> SEQ_ID_LEVEL\n"
            "000033       seq_line_type\n"
            "000033         L1           00 01 0a 0a 0a 0a -->  STOR WAIT  .    .    .    .  \n"
            "000039         L2           02 03 04 05 06 07 -->  IF1G IF1T TO1G TO1T IF2G IF2T\n"
            "00003f         L3           08 09 0a 0b 0c ff -->  TO2G TO2T  .    ?    ?    ?  \n"
            "000045         L4           0a 0a 0a 0a 0a 0a -->   .    .    .    .    .    .  \n"
            "00004b         L5           0a 0a 0a 0a 0a 0a -->   .    .    .    .    .    .  \n"
            "000051         L6           0a 0a 0a 0a 0a 0a -->   .    .    .    .    .    .  \n"
            "000057         L7           0a 0a 0a 0a 0a 0a -->   .    .    .    .    .    .  \n"
            "00005d         L8           0a 0a 0a 0a 0a 0a -->   .    .    .    .    .    .  \n"
            "000063       tlabel0        03                --> tlabel_3\n"
            "000064       trw0           ff                --> not defined\n"
            "000065       trw_act_id     01                --> TRW_ID_CLK\n"
            "000066       trw_act_line   ff                --> not defined\n"
            "000067       trw_act_tlabel 02                --> tlabel_5\n"
            "000068       trw_line_order 00 01 01 00 80 00 --> sw1,       tw7,       none\n"
            "                            04 00 08 00 10 00 --> timeword,  edge,      glitch\n"
            "                            20 00 40 00 00 00 --> rng_high,  rng_low,   none\n"
            "                            00 06 00 40 02 00 --> sw2,       sw7,       tw8\n"
            "000080                      00 80             --> sw8\n"
            "000082       #_tlabels      02                --> 2\n"
            "000083       tlabel_1\n"
            "000083         flags        10                --> !NOT_VISIBLE,\n"
            "                                                  !LAST,\n"
            "                                                  !CUTOFF,\n"
            "                                                  FOR_CLOCK,\n"
            "                                                  !VALID_RANGE\n"
            "000084         reference    01                --> clock_2\n"
            "000085         format       03                --> Hexadecimal\n"
            "000086       tlabel_2\n"
            "000086         flags        23                --> NOT_VISIBLE,\n"
            "                                                  LAST,\n"
            "                                                  !CUTOFF,\n"
            "                                                  !FOR_CLOCK,\n"
            "                                                  VALID_RANGE\n"
            "000087         reference    01                --> label_2\n"
            "000088         format       09                --> ????");
  // The text alone wouldn't show bytes left over behind the last field. For this block the end is
  // 0x83 + 2 x 3 = 0x89, or 137.
  EXPECT_EQ(r.offset, bytes.size());
  EXPECT_EQ(r.depth, 2);
}

// The fields that come and go with the version, and the stamp layout: each version reads its block to its
// last byte and returns at depth 2.
TEST(TraceDefinition, FieldsByVersion) {
  // last_line is compared as an ending, so a fragment without its offset is enough from version 2
  // on, where the offset of the last label changes with the version.
  struct Case {
    int version;
    bool act_analyzer, tlabels;
    const char* last_line;
  };
  const Case cases[] = {
      {0, true, false, "000080                      00 80             --> sw8"},
      {1, true, false, "000080                      00 80             --> sw8"},
      {2, true, true, "format       09                --> ????"},
      {3, true, true, "format       09                --> ????"},
      {4, false, true, "format       09                --> ????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The same default values are written for each version, so the differences in size and fields
    // come from the layout alone.
    std::string bytes = bytes_of(Trace{}, c.version);
    BlockResult r = list_trace(bytes, c.version);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, bytes.size());
    EXPECT_EQ(r.depth, 2);
    EXPECT_EQ(r.out.find("act_analyzer") != std::string::npos, c.act_analyzer);
    EXPECT_EQ(r.out.find("#_tlabels") != std::string::npos, c.tlabels);
    // The line end in the pattern ties the match to the whole name; without it a longer name such
    // as tlabel_10 would match too.
    EXPECT_EQ(r.out.find("tlabel_1\n") != std::string::npos, c.tlabels);
    EXPECT_TRUE(r.out.ends_with(c.last_line)) << r.out.substr(r.out.rfind('\n') + 1);
  }
  // Versions 3 and 4 carry stamps of their own length: 200 counts in two bytes, 0 in one.
  BlockResult r = list_trace(bytes_of(Trace{}, 3), 3);
  // The upper half of the first byte says how many bytes follow: in "10 c8" it is 1, and the count
  // 0xc8 is 200, or 1 us. A count of zero needs no further byte and is the single byte 00.
  EXPECT_EQ(interp_of(r.out, "wait_value"), "--> 1 us");
  EXPECT_NE(r.out.find("wait_value   10 c8             --> 1 us"), std::string::npos);
  EXPECT_NE(r.out.find("wait_value   00                --> 0"), std::string::npos);
}

TEST(TraceDefinition, InterpretsCodesAndFallbacks) {
  // A case changes a default Trace through set and names the field to look at. nth counts from
  // zero among fields of the same name: delay_type 1 is that of the timing delay, level 2 that of
  // the act group, and reference 1 that of the second time label.
  struct Case {
    std::function<void(Trace&)> set;
    const char* field;
    int nth;
    const char* expected;
  };
  // Several rules are pinned here. data_stored goes by its lowest set bit: 0x06 is GLITCH, though
  // 0x04 alone is STATE. Only the low four bits of clk_units have names; a higher bit beside them
  // leaves a trailing plus, as in 0x11. Words such as skew are signed: 0x8000 is -32768, times 5
  // ns gives -163840 ns. Predefined sequences 1 to 7 are TIME_SEQ and 8 to 14 STATE_SEQ, so 14 is
  // STATE_SEQ_7. An empty field name selects the last word of the line order.
  const Case cases[] = {
      {[](Trace& t) { t.seq_type = 3; }, "seq_type", 0, "SEQ_OFF"},
      {[](Trace& t) { t.seq_type = 4; }, "seq_type", 0, "SEQ_OFF"},
      {[](Trace& t) { t.seq_type = 5; }, "seq_type", 0, "SEQ_OFF"},
      {[](Trace& t) { t.seq_type = 12; }, "seq_type", 0, "SEQ_OFF"},
      {[](Trace& t) { t.seq_type = 8; }, "seq_type", 0, "????"},
      {[](Trace& t) { t.data_stored = 0x06; }, "data_stored", 0, "GLITCH"},
      {[](Trace& t) { t.data_stored = 0x18; }, "data_stored", 0, "TIME+STATE"},
      {[](Trace& t) { t.data_stored = 0x10; }, "data_stored", 0, "AUTO"},
      {[](Trace& t) { t.data_stored = 0x20; }, "data_stored", 0, "????"},
      {[](Trace& t) { t.data_stored = 0x80; }, "data_stored", 0, "????"},
      {[](Trace& t) { t.data_stored = 0x00; }, "data_stored", 0, "????"},
      {[](Trace& t) { t.trigger_pos = 5; }, "trigger_pos", 0, "USER_DEFINED"},
      {[](Trace& t) { t.trigger_pos = 6; }, "trigger_pos", 0, "????"},
      {[](Trace& t) { t.trigger_pos = 255; }, "trigger_pos", 0, "????"},
      {[](Trace& t) { t.state_delay = 0; }, "delay_type", 0, "WAIT"},
      {[](Trace& t) { t.timing_delay = 3; }, "delay_type", 1, "????"},
      {[](Trace& t) { t.state_fill = 0xFFFF; }, "fill_value", 0, "-1%"},
      {[](Trace& t) { t.clk_count = 0x8000; }, "clk_count", 0, "-32768"},
      {[](Trace& t) { t.clk_units = 0x06; }, "clk_units", 0, "clock_2+clock_3"},
      {[](Trace& t) { t.clk_units = 0x0F; }, "clk_units", 0, "clock_1+clock_2+clock_3+clock_4"},
      {[](Trace& t) { t.clk_units = 0x08; }, "clk_units", 0, "clock_4"},
      {[](Trace& t) { t.clk_units = 0x11; }, "clk_units", 0, "clock_1+"},
      {[](Trace& t) { t.clk_units = 0x00; }, "clk_units", 0, ""},
      {[](Trace& t) { t.clk_units = 0xF0; }, "clk_units", 0, ""},
      {[](Trace& t) { t.skew = 0xFFFF; }, "skew", 0, "-5 ns"},
      {[](Trace& t) { t.skew = 0x8000; }, "skew", 0, "-163840 ns"},
      {[](Trace& t) { t.skew = 0x7FFF; }, "skew", 0, "163835 ns"},
      {[](Trace& t) { t.state_compare = 2; }, "state_compare", 0, "NOT_EQUAL"},
      {[](Trace& t) { t.time_compare = 3; }, "time_compare", 0, "????"},
      {[](Trace& t) { t.act_analyzer = 0; }, "act_analyzer", 0, "analyzer_1"},
      {[](Trace& t) { t.act_analyzer = 2; }, "act_analyzer", 0, "????"},
      {[](Trace& t) { t.act_trace_area = 2; }, "act_trace_area", 0, "TRIGGERWORDS"},
      {[](Trace& t) { t.act_trace_area = 3; }, "act_trace_area", 0, "????"},
      {[](Trace& t) { t.act_rundef_id = 25; }, "act_rundef_id", 0, "GEN_ID_RUN_PARAMS"},
      {[](Trace& t) { t.act_rundef_id = 26; }, "act_rundef_id", 0, "????"},
      {[](Trace& t) { t.act_rundef_id = 19; }, "act_rundef_id", 0, "????"},
      {[](Trace& t) { t.act_rundef_id = 0; }, "act_rundef_id", 0, "????"},
      {[](Trace& t) { t.act_predef = 0; }, "act_predef", 0, "LAST_USED"},
      {[](Trace& t) { t.act_predef = 7; }, "act_predef", 0, "TIME_SEQ_7"},
      {[](Trace& t) { t.act_predef = 14; }, "act_predef", 0, "STATE_SEQ_7"},
      {[](Trace& t) { t.act_predef = 15; }, "act_predef", 0, "????"},
      {[](Trace& t) { t.flagged_predef = 98; }, "flagged_predef", 0, "????"},
      {[](Trace& t) { t.flagged_predef = 100; }, "flagged_predef", 0, "????"},
      {[](Trace& t) { t.first_level = 0xFFFF; }, "level", 0, "L0"},
      {[](Trace& t) { t.last_line = 0xFFFF; }, "line", 1, "-1"},
      {[](Trace& t) { t.act_level = 0; }, "level", 2, "L1"},
      {[](Trace& t) { t.act_level = 0xFFFE; }, "level", 2, "L-1"},
      {[](Trace& t) { t.act_index = 12; }, "index", 0, "SEQ_ID_LEVEL"},
      {[](Trace& t) { t.act_index = 14; }, "index", 0, "SEQ_ID_RESTART"},
      {[](Trace& t) { t.act_index = 15; }, "index", 0, "????"},
      {[](Trace& t) { t.act_index = 0x7FFF; }, "index", 0, "????"},
      {[](Trace& t) { t.act_index = 0x8000; }, "index", 0, "????"},
      {[](Trace& t) { t.act_index = 0xFFFE; }, "index", 0, "????"},
      {[](Trace& t) { t.tlabel0 = 0; }, "tlabel0", 0, "tlabel_0"},
      {[](Trace& t) { t.tlabel0 = 0xFF; }, "tlabel0", 0, "not defined"},
      {[](Trace& t) { t.tlabel0 = 0xFF; }, "trw_act_tlabel", 0, "tlabel_257"},
      {[](Trace& t) { t.trw_act_tlabel = 0xFF; }, "trw_act_tlabel", 0, "not defined"},
      {[](Trace& t) { t.trw0 = 0; }, "trw0", 0, "0"},
      {[](Trace& t) { t.trw_act_line = 254; }, "trw_act_line", 0, "254"},
      {[](Trace& t) { t.trw_act_id = 3; }, "trw_act_id", 0, "TRW_ID_FIELD"},
      {[](Trace& t) { t.trw_act_id = 4; }, "trw_act_id", 0, "????"},
      {[](Trace& t) { t.line_order[12] = 0; }, "", 0, "none"},
      {[](Trace& t) { t.line_order[12] = 0xFFFF; }, "", 0, "sw1"},
      {[](Trace& t) { t.tlabels[1].reference = 255; }, "reference", 1, "label_256"},
      {[](Trace& t) { t.tlabels[0].format = 5; }, "format", 0, "Symbolic"},
  };
  for (const Case& c : cases) {
    // A fresh block for each case keeps one change from reaching the next.
    Trace t;
    c.set(t);
    // Version 2 has both act_analyzer and the time labels, so the fields named in the table are
    // all present.
    BlockResult r = list_trace(bytes_of(t, 2), 2);
    ASSERT_TRUE(r.completed) << r.err;
    // The marker is part of the comparison. For clk_units 0x00 and 0xF0 the expected text is
    // empty, yet the field must still carry its "--> ".
    EXPECT_EQ(interp_of(r.out, c.field, c.nth), std::string("--> ") + c.expected) << c.field << " " << c.nth;
  }
}

TEST(TraceDefinition, TimeLabelCountDecidesTheRecordsRead) {
  // None, one, and the most that the count byte can hold. At version 4 the block takes 117 bytes
  // plus three per label, so 255 labels make 882 bytes.
  for (unsigned count : {0u, 1u, 255u}) {
    Trace t;
    // assign() replaces the two default labels, so a count of 0 leaves just the count byte at the
    // end of the block.
    t.tlabels.assign(count, {0x10, 0, 0});
    std::string bytes = bytes_of(t, 4);
    BlockResult r = list_trace(bytes, 4);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, bytes.size());
    EXPECT_EQ(r.depth, 2);
    // The heading after the last record must be missing. The counts have to be chosen with care:
    // the default tlabel0 and trw_act_tlabel are listed as tlabel_3 and tlabel_5 at the end of a
    // line, so a count of 2 or 4 would find those texts and fail here.
    EXPECT_EQ(r.out.find("tlabel_" + std::to_string(count + 1) + "\n"), std::string::npos);
    if (count > 0) {
      EXPECT_NE(r.out.find("tlabel_" + std::to_string(count) + "\n"), std::string::npos);
    }
  }
}

// A block cut anywhere ends the listing with the premature-end message, never reading past the input.
TEST(TraceDefinition, CutBlockEndsWithPrematureEof) {
  // The two versions differ in what a cut can hit: version 1 has eight-byte stamps and ends with
  // the line order, version 3 has stamps of varying length and ends with time labels.
  for (int version : {1, 3}) {
    std::string bytes = bytes_of(Trace{}, version);
    // n stays below the full size, so at least the last byte is missing, and n = 0 covers empty
    // input. Cuts inside a field are included: in version 3, n = 5 leaves just the first byte of
    // the two-byte state_wait stamp.
    for (size_t n = 0; n < bytes.size(); ++n) {
      BlockResult r = list_trace(bytes.substr(0, n), version);
      // Fatal checks stop at the first cut that fails and report its length, instead of repeating
      // the failure for the cuts after it.
      ASSERT_FALSE(r.completed) << n;
      ASSERT_EQ(r.err, "trace.mf : Premature EOF\n") << n;
      // The offset equals n even when the cut lies inside a word or stamp, so the bytes that are
      // there count as read before the end is reported.
      ASSERT_EQ(r.offset, n);
    }
  }
}

}  // namespace

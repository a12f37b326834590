// View records of the display: kinds by number, flag widths, the wave and list parts by version, their
// labels, and the interpretations of samples, occurrences and dials.
#include "kvfile/measurement/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::lines_of;
using kvtest::MeasurementBuilder;

// The first line whose name column, past the offset, begins with the name.
std::string line_named(const std::string& text, const std::string& name) {
  for (const std::string& line : lines_of(text)) {
    if (line.size() > 7 && line[0] != ' ' && line.find_first_not_of(' ', 7) == line.find(name, 7))
      return line;
  }
  return "(no line " + name + ")";
}

// A stamp of the time origin: "+0 ns" in a relative field.
void origin_stamp(MeasurementBuilder& b, int version) {
  if (version <= 2) {
    b.stamp8(0x01000000, 0);
  } else {
    b.stamp_head(0x00);
  }
}

// The values of a view record without labels; the kind follows from the number.
struct View {
  unsigned number = 0;
  unsigned source = 0;
  unsigned active_id = 0;
  unsigned sdiv = 0;
  unsigned sample = 0;  // the first cursor sample
  unsigned occur = 0;   // the first cursor occurrence
  unsigned dial_object = 0;
  unsigned dial_mode = 0;
  unsigned value_at = 0;
};

// A whole view record in the layout of the version, all other fields 0, no labels.
void view_record(MeasurementBuilder& b, int version, const View& v) {
  bool wave = v.number % 4 < 2;
  b.byte(v.number);
  if (version <= 3) {
    b.u24(0);
  } else {
    b.word(0);
  }
  b.byte(v.source).byte(v.active_id).byte(0);
  if (version == 3) b.byte(0);
  for (int i = 0; i < (wave ? 4 : 3); ++i) origin_stamp(b, version);
  if (version >= 3) {
    if (wave) b.word(v.sdiv);
    b.word(v.sample).word(0).word(0);
    if (!wave) b.byte(v.occur).byte(0).byte(0).byte(0);
  }
  if (wave) b.byte(0);  // Yscale
  b.byte(v.dial_object).byte(v.dial_mode);
  if (wave) b.byte(v.value_at);
  if (version >= 4) b.byte(0);
  b.byte(0);
}

kvtest::BlockResult list_view(int version, const View& v) {
  MeasurementBuilder b;
  view_record(b, version, v);
  auto r = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 1); }, b.bytes(), version, 2);
  EXPECT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 2);
  return r;
}

TEST(WaveView, Version4RecordWithALabel) {
  MeasurementBuilder b;
  b.byte(0x04).word(0x4005).byte(0x02).byte(0x07).byte(0x03);  // view_nr .. active_label
  b.stamp_var(300).stamp_var(100, true).stamp_head(0x00).stamp_var(781, true);
  b.word(0xFFFA).word(0x7FFF).word(0x7FFE).word(0x8000);  // S/div, Xpos, Rpos, Spos samples
  b.byte(0x08).byte(0x06).byte(0x08).byte(0x04).byte(0x05).byte(0x01);
  b.byte(0x05).byte(0x02).byte(96).u32(0xFFFFFFFF).u32(0x80000000);  // wave_label_1
  auto r = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 1); }, b.bytes(), 4, 2);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000     view_nr          04                --> view_5 (wave_view)\n"
            "000001       flags          40 05             --> ACTIVE,\n"
            "                                                  !LINKED_TO_DISPLAY,\n"
            "                                                  DISPLAYED,\n"
            "                                                  !ACCUMULATE,\n"
            "                                                  !X/Y_NAME_SHOWN,\n"
            "                                                  !R_NAME_SHOWN,\n"
            "                                                  !S_NAME_SHOWN,\n"
            "                                                  !T_NAME_SHOWN,\n"
            "                                                  !DISA_ON,\n"
            "                                                  !AT_SAMPLE,\n"
            "                                                  MASKING_ON\n"
            "000003       source         02                --> Comp\n"
            "000004       active_id      07                --> ID_VIEW_XPOS\n"
            "000005       active_label   03                --> 3\n"
            "000006       T/div          11 2c             --> 1.5 us\n"
            "000008       Xpos_time      18 64             --> -500 ns\n"
            "00000a       Rpos_time      00                --> +0 ns\n"
            "00000b       Spos_time      1b 0d             --> -3.905 us\n"
            "00000d       S/div          ff fa             --> -6\n"
            "00000f       Xpos_sample    7f ff             --> SAMPLE_NR_UNDEF\n"
            "000011       Rpos_sample    7f fe             --> SAMPLE_NR_INVALID\n"
            "000013       Spos_sample    80 00             --> -0\n"
            "000015       Yscale         08                --> 8\n"
            "000016       dial_object    06                --> R-S\n"
            "000017       dial_mode      08                --> EQUAL\n"
            "000018       value_at       04                --> AUTO\n"
            "000019       first_label    05                --> 5\n"
            "00001a       #_labels       01                --> 1\n"
            "00001b       wave_label_1\n"
            "00001b         flags        05                --> FOR_CLOCK,\n"
            "                                                  !HAS_VALUE,\n"
            "                                                  GRAPH_REQUIRED\n"
            "00001c         Reference    02                --> clock_3\n"
            "00001d         channel      60                --> Bus\n"
            "00001e         min_graph    ff ff ff ff       --> -1\n"
            "000022         max_graph    80 00 00 00       --> -2147483648");
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 2);
}

TEST(ListView, Version3RecordWithALabel) {
  MeasurementBuilder b;
  b.byte(0x02).u24(0x070001).byte(0x01).byte(0x40).byte(0x00).byte(0x09);  // .. active_label, first_label
  b.stamp_head(0x00).stamp_head(0x08).stamp_var(200);
  b.word(0xFFFF).word(0x0000).word(0x7FFD).byte(0xFF).byte(0x80).byte(0x7F).byte(0x00);
  b.byte(0x06).byte(0x09).byte(0x01);  // dial_object, dial_mode, #_labels
  b.byte(0x03).byte(0x02).byte(0x01);  // list_label_1: Hexadecimal, STATE_CLOCK, clock_2
  b.word(0x8001).word(0).word(0).word(0).word(0).word(0xFFFF);
  b.word(0).word(0x00FF).word(0).word(0).word(0).word(0x0001);
  auto r = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 1); }, b.bytes(), 3, 2);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000     view_nr          02                --> view_3 (list_view)\n"
            "000001       flags          07 00 01          --> ACTIVE,\n"
            "                                                  !LINKED_TO_DISPLAY,\n"
            "                                                  !DISPLAYED,\n"
            "                                                  !ACCUMULATE,\n"
            "                                                  !X/Y_NAME_SHOWN,\n"
            "                                                  !R_NAME_SHOWN,\n"
            "                                                  !S_NAME_SHOWN,\n"
            "                                                  !T_NAME_SHOWN,\n"
            "                                                  !DISA_ON,\n"
            "                                                  !AT_SAMPLE,\n"
            "                                                  !MASKING_ON,\n"
            "                                                  SHOW_LEVELS,\n"
            "                                                  LIST_OLD_INFO,\n"
            "                                                  YSCALED\n"
            "000004       source         01                --> Ref\n"
            "000005       active_id      40                --> ????\n"
            "000006       active_label   00                --> 0\n"
            "000007       first_label    09                --> 9\n"
            "000008       Ypos_time      00                --> +0 ns\n"
            "000009       Rpos_time      08                --> +0 ns\n"
            "00000a       Spos_time      10 c8             --> +1 us\n"
            "00000c       Ypos_sample    ff ff             --> -1\n"
            "00000e       Rpos_sample    00 00             --> 0\n"
            "000010       Spos_sample    7f fd             --> 32765\n"
            "000012       Ypos_occur     ff                --> -1\n"
            "000013       Rpos_occur     80                --> -0\n"
            "000014       Spos_occur     7f                --> 127\n"
            "000015       Trig_occur     00                --> 0\n"
            "000016       dial_object    06                --> ????\n"
            "000017       dial_mode      09                --> ????\n"
            "000018       #_labels       01                --> 1\n"
            "000019       list_label_1\n"
            "000019         format       03                --> Hexadecimal\n"
            "00001a         type         02                --> STATE_CLOCK\n"
            "00001b         reference    01                --> clock_2\n"
            "00001c         find_pattern\n"
            "00001c           values\n"
            "00001c             ch 95-80 b1000000000000001\n"
            "00001e             ch 79-64 b0000000000000000\n"
            "000020             ch 63-48 b0000000000000000\n"
            "000022             ch 47-32 b0000000000000000\n"
            "000024             ch 31-16 b0000000000000000\n"
            "000026             ch 15- 0 b1111111111111111\n"
            "000028           dont_care\n"
            "000028             ch 95-80 b0000000000000000\n"
            "00002a             ch 79-64 b0000000011111111\n"
            "00002c             ch 63-48 b0000000000000000\n"
            "00002e             ch 47-32 b0000000000000000\n"
            "000030             ch 31-16 b0000000000000000\n"
            "000032             ch 15- 0 b0000000000000001");
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 2);
}

// Versions 0 to 2 have eight-byte stamps and neither samples, occurrences, S/div, graph bounds nor
// first_label.
TEST(ViewParts, Version2HasNoSamplesNoOccurrencesNoGraphBounds) {
  MeasurementBuilder b;
  b.byte(0x01).u24(0).byte(0).byte(0).byte(0);
  b.stamp8_count(200).stamp8(0x01000000, 200).stamp8(0x00FFFFFF, 0x3FFFFFFF).stamp8(0, 0);
  b.byte(0x02).byte(0x05).byte(0x00).byte(0x03).byte(0x01);  // Yscale .. #_labels
  b.byte(0x00).byte(0x01).byte(95);                          // wave_label_1
  b.byte(0x03).u24(0).byte(0).byte(0).byte(0);
  b.stamp8(0, 0).stamp8(0, 0).stamp8(0, 0).byte(0).byte(0).byte(0);
  auto r = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 2); }, b.bytes(), 2, 2);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000     view_nr          01                --> view_2 (wave_view)\n"
            "000001       flags          00 00 00          --> !ACTIVE,\n"
            "                                                  !LINKED_TO_DISPLAY,\n"
            "                                                  !DISPLAYED,\n"
            "                                                  !ACCUMULATE,\n"
            "                                                  !X/Y_NAME_SHOWN,\n"
            "                                                  !R_NAME_SHOWN,\n"
            "                                                  !S_NAME_SHOWN,\n"
            "                                                  !T_NAME_SHOWN,\n"
            "                                                  !DISA_ON,\n"
            "                                                  !AT_SAMPLE,\n"
            "                                                  !MASKING_ON,\n"
            "                                                  !SHOW_LEVELS,\n"
            "                                                  !LIST_OLD_INFO,\n"
            "                                                  !YSCALED\n"
            "000004       source         00                --> New\n"
            "000005       active_id      00                --> ID_VIEW_ANAL\n"
            "000006       active_label   00                --> 0\n"
            "000007       T/div          00 00 00 00 00 00\n"
            "                            00 c8             --> 1 us\n"
            "00000f       Xpos_time      01 00 00 00 00 00\n"
            "                            00 c8             --> +1 us\n"
            "000017       Rpos_time      00 ff ff ff 3f ff\n"
            "                            ff ff             --> -5 ns\n"
            "00001f       Spos_time      00 00 00 00 00 00\n"
            "                            00 00             --> 0\n"
            "000027       Yscale         02                --> 2\n"
            "000028       dial_object    05                --> S/DIV\n"
            "000029       dial_mode      00                --> SCROLL\n"
            "00002a       value_at       03                --> TRIGGER\n"
            "00002b       #_labels       01                --> 1\n"
            "00002c       wave_label_1\n"
            "00002c         flags        00                --> !FOR_CLOCK,\n"
            "                                                  !HAS_VALUE,\n"
            "                                                  !GRAPH_REQUIRED\n"
            "00002d         Reference    01                --> label_2\n"
            "00002e         channel      5f                --> 95\n"
            "00002f     view_nr          03                --> view_4 (list_view)\n"
            "000030       flags          00 00 00          --> !ACTIVE,\n"
            "                                                  !LINKED_TO_DISPLAY,\n"
            "                                                  !DISPLAYED,\n"
            "                                                  !ACCUMULATE,\n"
            "                                                  !X/Y_NAME_SHOWN,\n"
            "                                                  !R_NAME_SHOWN,\n"
            "                                                  !S_NAME_SHOWN,\n"
            "                                                  !T_NAME_SHOWN,\n"
            "                                                  !DISA_ON,\n"
            "                                                  !AT_SAMPLE,\n"
            "                                                  !MASKING_ON,\n"
            "                                                  !SHOW_LEVELS,\n"
            "                                                  !LIST_OLD_INFO,\n"
            "                                                  !YSCALED\n"
            "000033       source         00                --> New\n"
            "000034       active_id      00                --> ID_VIEW_ANAL\n"
            "000035       active_label   00                --> 0\n"
            "000036       Ypos_time      00 00 00 00 00 00\n"
            "                            00 00             --> 0\n"
            "00003e       Rpos_time      00 00 00 00 00 00\n"
            "                            00 00             --> 0\n"
            "000046       Spos_time      00 00 00 00 00 00\n"
            "                            00 00             --> 0\n"
            "00004e       dial_object    00                --> X_CURSOR\n"
            "00004f       dial_mode      00                --> SCROLL\n"
            "000050       #_labels       00                --> 0");
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 2);
}

// first_label: among the common fields in version 3, behind the dial fields (and value_at) in version 4,
// nowhere before.
TEST(ViewParts, FirstLabelStandsWhereTheVersionPutsIt) {
  const struct {
    int version;
    unsigned number;
    const char* before;  // the field that first_label follows, or nullptr when there is none
  } cases[] = {{0, 0, nullptr},        {1, 2, nullptr},        {2, 0, nullptr},    {2, 2, nullptr},
               {3, 0, "active_label"}, {3, 2, "active_label"}, {4, 0, "value_at"}, {4, 2, "dial_mode"}};
  for (const auto& c : cases) {
    auto r = list_view(c.version, {.number = c.number});
    std::vector<std::string> names;
    for (const std::string& line : lines_of(r.out)) {
      if (line[0] != ' ') names.push_back(line.substr(13, 15));
    }
    auto at = std::find(names.begin(), names.end(), "first_label    ");
    SCOPED_TRACE(testing::Message() << "version " << c.version << " view " << c.number);
    if (c.before == nullptr) {
      EXPECT_EQ(at, names.end());
    } else {
      ASSERT_NE(at, names.end());
      EXPECT_EQ(at[-1].substr(0, std::string(c.before).size()), c.before);
      EXPECT_EQ(std::count(names.begin(), names.end(), "first_label    "), 1);
    }
  }
}

TEST(ViewRecord, KindFollowsTheNumberModFour) {
  const struct {
    unsigned number;
    const char* line;
    const char* first_of_part;
  } cases[] = {
      {0, "000000     view_nr          00                --> view_1 (wave_view)", "T/div"},
      {1, "000000     view_nr          01                --> view_2 (wave_view)", "T/div"},
      {2, "000000     view_nr          02                --> view_3 (list_view)", "Ypos_time"},
      {3, "000000     view_nr          03                --> view_4 (list_view)", "Ypos_time"},
      {4, "000000     view_nr          04                --> view_5 (wave_view)", "T/div"},
      {6, "000000     view_nr          06                --> view_7 (list_view)", "Ypos_time"},
      {253, "000000     view_nr          fd                --> view_254 (wave_view)", "T/div"},
      {255, "000000     view_nr          ff                --> view_256 (list_view)", "Ypos_time"},
  };
  for (const auto& c : cases) {
    auto r = list_view(4, {.number = c.number});
    EXPECT_EQ(lines_of(r.out)[0], c.line);
    EXPECT_EQ(lines_of(r.out)[15].substr(13, std::string(c.first_of_part).size()), c.first_of_part);
  }
}

// Codes at and past the ends of their tables, and the signed readings of samples, occurrences and S/div.
TEST(ViewRecord, CodesAndNumbers) {
  const struct {
    int version;
    View view;
    const char* field;
    const char* interp;
  } cases[] = {
      {4, {.source = 2}, "source", "Comp"},
      {4, {.source = 3}, "source", "???"},
      {4, {.source = 255}, "source", "???"},
      {4, {.active_id = 14}, "active_id", "ID_VIEW_YSCALE"},
      {4, {.active_id = 4}, "active_id", "????"},
      {4, {.active_id = 30}, "active_id", "ID_VIEW_WLABEL_NAME"},
      {4, {.active_id = 71}, "active_id", "ID_VIEW_DISAMODE"},
      {4, {.active_id = 72}, "active_id", "????"},
      {0, {.dial_object = 5}, "dial_object", "S/DIV"},
      {1, {.dial_object = 6}, "dial_object", "????"},
      {3, {.dial_object = 7}, "dial_object", "????"},
      {3, {.number = 2, .dial_object = 6}, "dial_object", "????"},
      {4, {.dial_object = 6}, "dial_object", "R-S"},
      {4, {.number = 2, .dial_object = 6}, "dial_object", "R-S"},
      {4, {.dial_object = 7}, "dial_object", "????"},
      {4, {.dial_object = 8}, "dial_object", "????"},
      {4, {.dial_object = 255}, "dial_object", "????"},
      {4, {.dial_mode = 8}, "dial_mode", "EQUAL"},
      {4, {.dial_mode = 9}, "dial_mode", "????"},
      {2, {.dial_mode = 200}, "dial_mode", "????"},
      {4, {.value_at = 4}, "value_at", "AUTO"},
      {4, {.value_at = 5}, "value_at", "????"},
      {4, {.value_at = 6}, "value_at", "????"},
      {3, {.sdiv = 0x7FFF}, "S/div", "32767"},
      {3, {.sdiv = 0x8000}, "S/div", "-32768"},
      {4, {.sdiv = 0xFFFF}, "S/div", "-1"},
      {4, {.sample = 0x7FFF}, "Xpos_sample", "SAMPLE_NR_UNDEF"},
      {4, {.sample = 0x7FFE}, "Xpos_sample", "SAMPLE_NR_INVALID"},
      {4, {.sample = 0x7FFD}, "Xpos_sample", "32765"},
      {4, {.sample = 0xFFFF}, "Xpos_sample", "-1"},
      {4, {.sample = 0x8000}, "Xpos_sample", "-0"},
      {4, {.sample = 0x8001}, "Xpos_sample", "-32767"},
      {3, {.number = 2, .sample = 0x8000}, "Ypos_sample", "-0"},
      {3, {.number = 2, .occur = 0xFF}, "Ypos_occur", "-1"},
      {3, {.number = 2, .occur = 0x80}, "Ypos_occur", "-0"},
      {3, {.number = 2, .occur = 0x81}, "Ypos_occur", "-127"},
      {3, {.number = 2, .occur = 0x7F}, "Ypos_occur", "127"},
  };
  for (const auto& c : cases) {
    auto r = list_view(c.version, c.view);
    std::string line = line_named(r.out, c.field);
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), 50u);
    EXPECT_EQ(line.substr(46), std::string("--> ") + c.interp);
  }
}

// The fields of a list part up to its "#_labels", all 0 but the label count.
void list_part_head(MeasurementBuilder& b, int version, unsigned labels) {
  for (int i = 0; i < 3; ++i) origin_stamp(b, version);
  if (version >= 3) b.fill(10);
  b.fill(version >= 4 ? 3 : 2).byte(labels);
}

// Only the column types 1 (a label) and 2 and 6 (a clock) carry a reference byte; the find pattern
// follows the type or the reference directly.
TEST(ListLabels, ReferenceByColumnType) {
  const struct {
    unsigned type;
    std::vector<std::string> lines;  // from the type's line to the find pattern's
  } cases[] = {
      {0, {"000012         type         00                --> NOT_DEFINED", "000013         find_pattern"}},
      {1,
       {"000012         type         01                --> LABEL",
        "000013         Reference    07                --> label_8", "000014         find_pattern"}},
      {2,
       {"000012         type         02                --> STATE_CLOCK",
        "000013         reference    07                --> clock_8", "000014         find_pattern"}},
      {3, {"000012         type         03                --> TIME_STAMP", "000013         find_pattern"}},
      {4, {"000012         type         04                --> DISA_INSTR", "000013         find_pattern"}},
      {5, {"000012         type         05                --> LEVEL", "000013         find_pattern"}},
      {6,
       {"000012         type         06                --> TIME_CLOCK",
        "000013         reference    07                --> clock_8", "000014         find_pattern"}},
      {7, {"000012         type         07                --> ????", "000013         find_pattern"}},
      {255, {"000012         type         ff                --> ????", "000013         find_pattern"}},
  };
  for (const auto& c : cases) {
    MeasurementBuilder b;
    list_part_head(b, 4, 1);
    b.byte(0x06).byte(c.type);
    if (c.lines.size() == 3) b.byte(0x07);
    b.fill(24, 0xFF);
    auto r = kvtest::list_block(kvfile::list_view_part, b.bytes(), 4, 3);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, b.size());
    EXPECT_EQ(r.depth, 3);
    std::vector<std::string> all = lines_of(r.out);
    std::vector<std::string> lines(all.begin() + 14, all.end());
    ASSERT_EQ(lines.size(), 2 + c.lines.size() + 14);
    EXPECT_EQ(lines[0], "000011       list_label_1");
    EXPECT_EQ(lines[1], "000011         format       06                --> ????");
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + static_cast<long>(c.lines.size())),
        c.lines);
  }
}

TEST(ListLabels, NumberedFromOneEachWithItsPatterns) {
  MeasurementBuilder b;
  list_part_head(b, 3, 2);
  for (unsigned k = 0; k < 2; ++k) b.byte(k).byte(0).fill(24, 0);
  auto r = kvtest::list_block(kvfile::list_view_part, b.bytes(), 3, 3);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 3);
  std::vector<std::string> all = lines_of(r.out);
  std::vector<std::string> lines(all.begin() + 13, all.end());
  ASSERT_EQ(lines.size(), 2u * 18);
  EXPECT_EQ(lines[0], "000010       list_label_1");
  EXPECT_EQ(lines[1], "000010         format       00                --> Binary");
  EXPECT_EQ(lines[18], "00002a       list_label_2");
  EXPECT_EQ(lines[19], "00002a         format       01                --> Octal");
  EXPECT_EQ(lines[35], "000042             ch 15- 0 b0000000000000000");
}

TEST(WaveLabels, ReferenceByForClockAndChannelBus) {
  const struct {
    unsigned flags, reference, channel;
    const char* reference_line;
    const char* channel_line;
  } cases[] = {
      {0x01, 0, 96, "000026         Reference    00                --> clock_1",
       "000027         channel      60                --> Bus"},
      {0x07, 3, 95, "000026         Reference    03                --> clock_4",
       "000027         channel      5f                --> 95"},
      {0x06, 0, 97, "000026         Reference    00                --> label_1",
       "000027         channel      61                --> 97"},
      {0xFE, 255, 0, "000026         Reference    ff                --> label_256",
       "000027         channel      00                --> 0"},
  };
  for (const auto& c : cases) {
    MeasurementBuilder b;
    for (int i = 0; i < 4; ++i) origin_stamp(b, 2);
    b.fill(4).byte(1);  // Yscale, dial_object, dial_mode, value_at, #_labels
    b.byte(c.flags).byte(c.reference).byte(c.channel);
    auto r = kvtest::list_block(kvfile::wave_view_part, b.bytes(), 2, 3);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, b.size());
    EXPECT_EQ(r.depth, 3);
    EXPECT_EQ(line_named(r.out, "Reference"), c.reference_line);
    EXPECT_EQ(line_named(r.out, "channel"), c.channel_line);
  }
}

TEST(ViewRecords, CutAnywhereEndsWithPrematureEof) {
  for (int version = 0; version <= 4; ++version) {
    MeasurementBuilder b;
    b.byte(0x00).fill(version <= 3 ? 3 : 2).byte(0).byte(0).byte(0);
    if (version == 3) b.byte(0);
    for (int i = 0; i < 4; ++i) origin_stamp(b, version);
    if (version >= 3) b.fill(8);
    b.fill(version >= 4 ? 5 : 4).byte(1).byte(0).byte(0).byte(0);  // one wave label
    if (version >= 3) b.fill(8);
    for (size_t cut = 0; cut < b.size(); ++cut) {
      auto r = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 1); }, b.bytes().substr(0, cut),
                                  version, 2);
      EXPECT_FALSE(r.completed);
      EXPECT_EQ(r.err, "block.mf : Premature EOF\n") << "version " << version << " cut " << cut;
      EXPECT_EQ(r.offset, cut);
    }
    auto whole = kvtest::list_block([](kvfile::Walk& w) { kvfile::list_views(w, 1); }, b.bytes(), version, 2);
    EXPECT_TRUE(whole.completed) << version;
    EXPECT_EQ(whole.offset, b.size());
  }
}

}  // namespace

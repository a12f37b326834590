// Label records with their three channel forms and the symbols of version 4, and the disa block.
#include "kvfile/measurement/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::BlockResult;
using kvtest::joined;
using kvtest::lines_of;
using kvtest::MeasurementBuilder;
using kvtest::offset_text;

// Both are entered with the analyzer block's last field on top of the name stack, at depth 2.
constexpr int kBlockDepth = 2;

// The count of labels comes from the caller, because the records carry no count of their own; the
// first byte built is already the first letter of a name. The lambda takes the count into the
// walk.
BlockResult list_labels(const MeasurementBuilder& b, int version, unsigned count) {
  return kvtest::list_block([count](kvfile::Walk& w) { kvfile::list_labels(w, count); }, b.bytes(), version,
                            kBlockDepth);
}

// No count is passed here: the block holds its own counts of switches, clocks and labels, so its
// bytes and the version decide how far the walk reads.
BlockResult list_disa(const MeasurementBuilder& b, int version) {
  return kvtest::list_block([](kvfile::Walk& w) { kvfile::list_disa(w); }, b.bytes(), version, kBlockDepth);
}

// The lines that begin with an offset: a listing without the continuation lines of its flag tables.
std::string field_lines(const std::string& listing) {
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(listing)) {
    // Without the first test an empty line would be kept, since line[0] of an empty string is the
    // terminator and not a blank. A flags row keeps its first line, with the trailing comma, and
    // loses the rows under it, which start with blanks.
    if (!line.empty() && line[0] != ' ') kept.push_back(line);
  }
  return joined(kept);
}

// Each record has a different number of channels: with 0 nothing is stored behind the count, with
// 11 one signed byte follows for each channel, and with 40 six words of channel bits, highest pod
// first. The records stand back to back, so a wrong length in one shifts the offsets of those
// behind it.
TEST(Labels, ListTheThreeChannelForms) {
  MeasurementBuilder b;
  // 0x0011 has two bits set, and two rows of the table, DISA_LABEL and VALID_FOR_CLOCK1, come
  // without a bang. With no channels the format follows the count directly: 5 + 2 + 1 + 1 = 9
  // bytes, so label_2 starts at 000009.
  b.string("ADDR").word(0x0011).byte(0).byte(3);
  // Channel bytes are signed: 0x85 is 133 - 256 = -123. The contents wrap after six bytes and the
  // numbers after five, so the two sides of chan_assign do not match line for line.
  b.string("DATA").word(0x0800).byte(11).raw({0, 1, 2, 3, 4, 0x85, 6, 7, 8, 9, 10}).byte(5);
  b.string("").word(0xffff).byte(40).word(0).word(0).word(0).word(0x8001).word(0xffff).word(1).byte(200);
  auto r = list_labels(b, 3, 3);
  EXPECT_EQ(r.out, joined({
                       "000000     label_1",
                       "000000       name           41 44 44 52 00    --> \"ADDR\"",
                       "000005       flags          00 11             --> DISA_LABEL,",
                       "                                                  !POS_POLARITY,",
                       "                                                  !TIMING_LABEL,",
                       "                                                  !STORE_TIMING_DATA,",
                       "                                                  VALID_FOR_CLOCK1,",
                       "                                                  !VALID_FOR_CLOCK2,",
                       "                                                  !VALID_FOR_CLOCK3,",
                       "                                                  !VALID_FOR_CLOCK4,",
                       "                                                  !USED_BY_DISA",
                       "000007       #_chans        00                --> 0",
                       "000008       format         03                --> Hexadecimal",
                       "000009     label_2",
                       "000009       name           44 41 54 41 00    --> \"DATA\"",
                       "00000e       flags          08 00             --> !DISA_LABEL,",
                       "                                                  !POS_POLARITY,",
                       "                                                  !TIMING_LABEL,",
                       "                                                  !STORE_TIMING_DATA,",
                       "                                                  !VALID_FOR_CLOCK1,",
                       "                                                  !VALID_FOR_CLOCK2,",
                       "                                                  !VALID_FOR_CLOCK3,",
                       "                                                  !VALID_FOR_CLOCK4,",
                       "                                                  USED_BY_DISA",
                       "000010       #_chans        0b                --> 11",
                       "000011       chan_assign    00 01 02 03 04 85",
                       "                            06 07 08 09 0a    --> 0, 1, 2, 3, 4",
                       "                                              --> -123, 6, 7, 8, 9",
                       "                                              --> 10",
                       "00001c       format         05                --> Symbolic",
                       "00001d     label_3",
                       "00001d       name           00                --> \"\"",
                       "00001e       flags          ff ff             --> DISA_LABEL,",
                       "                                                  POS_POLARITY,",
                       "                                                  TIMING_LABEL,",
                       "                                                  STORE_TIMING_DATA,",
                       "                                                  VALID_FOR_CLOCK1,",
                       "                                                  VALID_FOR_CLOCK2,",
                       "                                                  VALID_FOR_CLOCK3,",
                       "                                                  VALID_FOR_CLOCK4,",
                       "                                                  USED_BY_DISA",
                       "000020       #_chans        28                --> 40",
                       "000021       chan_assign",
                       "000021         pod_5        00 00             --> None",
                       "000023         pod_4        00 00             --> None",
                       "000025         pod_3        00 00             --> None",
                       "000027         pod_2        80 01             --> 47,32",
                       "000029         pod_1        ff ff             --> 31,30,29,28,27,26,25,24,23,",
                       "                                                  22,21,20,19,18,17,16",
                       "00002b         pod_0        00 01             --> 0",
                       "00002d       format         c8                --> ????",
                   }));
  EXPECT_TRUE(r.completed);
  // The last format byte is at 00002d, so the walk has to stop at 0x2e, the size of the input:
  // nothing left unread and nothing taken twice.
  EXPECT_EQ(r.offset, b.size());
  // The labels open levels for their fields and pods. These have to be closed again, or the block
  // listed next would be indented too far.
  EXPECT_EQ(r.depth, kBlockDepth);
}

// Versions 0 to 3 are expected to give the same field lines, so the text cannot tell their layouts
// apart. The final offset does that.
TEST(Labels, RecordLayoutFollowsTheVersion) {
  // One label without channels: versions 0 and 1 add an unlisted byte behind "format", version 4 the
  // symbols part and the HAS_RANGE_SYMBOLS row of its flag table.
  const std::vector<std::string> head = {
      "000000     label_1",
      "000000       name           41 00             --> \"A\"",
      "000002       flags          01 00             --> !DISA_LABEL,",
      "000004       #_chans        00                --> 0",
      "000005       format         02                --> Decimal",
  };
  // Version 4 continues the same head: name 2, flags 2, count 1 and format 1 make 6 bytes, which
  // puts the symbols part at 000006.
  std::vector<std::string> with_symbols = head;
  // The last two fields are signed words. The count 0x8000 is therefore -32768 and no symbol
  // record is read; taken as unsigned it would ask for 32768 records and run into the end of the
  // input.
  with_symbols.insert(with_symbols.end(), {
                                              "000006       symbols",
                                              "000006         viewsize     40                --> Max",
                                              "000007         format       05                --> ????",
                                              "000008         max_length   08                --> 8",
                                              "000009         uniq_length  02                --> 2",
                                              "00000a         max_range    ff                --> 255",
                                              "00000b         symbol0      ff ff             --> -1",
                                              "00000d         #_symbols    80 00             --> -32768",
                                          });
  for (int version = 0; version <= 4; ++version) {
    // The rounds share their expected lines, so a failure needs the version beside it to be told
    // from the others.
    SCOPED_TRACE(version);
    MeasurementBuilder b;
    // 0x0100 is the bit of HAS_RANGE_SYMBOLS. It is set in each version, which shows that below
    // version 4 the row is left out and not merely listed as clear.
    b.string("A").word(0x0100).byte(0).byte(2);
    // If this byte were left unread, the listing would look the same, but the walk would end at
    // offset 6 instead of 7.
    if (version <= 1) b.byte(0xee);
    if (version == 4) b.raw({0x40, 5, 8, 2, 0xff}).word(0xffff).word(0x8000);
    auto r = list_labels(b, version, 1);
    EXPECT_EQ(field_lines(r.out), joined(version == 4 ? with_symbols : head));
    // field_lines drops this row, so the full listing is searched. The newlines, the blanks and
    // the comma pin down a whole line, and "!HAS_RANGE_SYMBOLS," does not match it. Comparing with
    // version == 4 checks both that the row is there and that it is absent elsewhere.
    EXPECT_EQ(r.out.find("\n                                                  HAS_RANGE_SYMBOLS,\n") !=
                  std::string::npos,
              version == 4);
    EXPECT_EQ(r.offset, b.size());
    EXPECT_TRUE(r.completed);
  }
}

// One symbol record with its four longs stored shows their order and their two forms: values get a
// signed decimal interpretation, masks stay as hex contents alone.
TEST(Labels, SymbolRecordsOfVersion4) {
  MeasurementBuilder b;
  // Format 5 of the label is Symbolic. The format byte inside the symbols part goes through
  // another table, where 0 is Binary and 5 has no name.
  b.string("A").word(0x0100).byte(0).byte(5);
  // Five single bytes and two words make 9 bytes behind the 6 of the label's head, so the first
  // record starts at 00000f. The last word is the count of records, here 1.
  b.raw({0x80, 0, 16, 1, 0}).word(0).word(1);
  // 0xF0 sets the four bits ending in _SAVED, and the longs follow as value_2, mask_2, value_1,
  // mask_1. 0xFFFFFFFE is read as -2, and 0x7FFFFFFF is the largest positive value.
  b.string("SYM").byte(0xF0).byte(3).u32(0xFFFFFFFE).u32(0x0000FFFF).u32(0x7FFFFFFF).u32(0xFFFFFFFF);
  auto r = list_labels(b, 4, 1);
  EXPECT_EQ(r.out, joined({
                       "000000     label_1",
                       "000000       name           41 00             --> \"A\"",
                       "000002       flags          01 00             --> !DISA_LABEL,",
                       "                                                  !POS_POLARITY,",
                       "                                                  !TIMING_LABEL,",
                       "                                                  !STORE_TIMING_DATA,",
                       "                                                  !VALID_FOR_CLOCK1,",
                       "                                                  !VALID_FOR_CLOCK2,",
                       "                                                  !VALID_FOR_CLOCK3,",
                       "                                                  !VALID_FOR_CLOCK4,",
                       "                                                  HAS_RANGE_SYMBOLS,",
                       "                                                  !USED_BY_DISA",
                       "000004       #_chans        00                --> 0",
                       "000005       format         05                --> Symbolic",
                       "000006       symbols",
                       "000006         viewsize     80                --> Uniq",
                       "000007         format       00                --> Binary",
                       "000008         max_length   10                --> 16",
                       "000009         uniq_length  01                --> 1",
                       "00000a         max_range    00                --> 0",
                       "00000b         symbol0      00 00             --> 0",
                       "00000d         #_symbols    00 01             --> 1",
                       "00000f         symbol_1",
                       "00000f           name       53 59 4d 00       --> \"SYM\"",
                       "000013           flags      f0                --> !SYM_RANGE,",
                       "                                                  !BOUND1_IS_REFERENCE,",
                       "                                                  !GENERATED_BY_DISA,",
                       "                                                  !USED_BY_DISA,",
                       "                                                  BOUND2_VALUE_SAVED,",
                       "                                                  BOUND2_MASK_SAVED,",
                       "                                                  BOUND1_VALUE_SAVED,",
                       "                                                  BOUND1_MASK_SAVED",
                       "000014           uniq       03                --> 3",
                       "000015           value_2    ff ff ff fe       --> -2",
                       "000019           mask_2     00 00 ff ff",
                       "00001d           value_1    7f ff ff ff       --> 2147483647",
                       "000021           mask_1     ff ff ff ff",
                   }));
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, kBlockDepth);
}

// A second symbol stands behind the one under test as a landmark: its heading is at the right
// offset if as many longs were read as were stored.
TEST(Labels, SymbolFlagsDecideTheLongsStored) {
  // A mask is stored only with its value; bound 2 comes first.
  struct Case {
    unsigned flags;
    std::vector<std::string> longs;
  };
  // 0x15 is the first byte behind uniq: 6 for the label's head, 9 for the fixed symbols fields, 4
  // for "SYM" with its terminator, and 2 for flags and uniq make 21.
  const std::string value_2 = "000015           value_2    00 00 00 02       --> 2";
  // The bits are 0x10 for value_2, 0x20 for mask_2, 0x40 for value_1 and 0x80 for mask_1. So 0xA0,
  // both masks without their values, stores nothing, and 0x50 stores the two values side by side
  // with no masks between.
  const Case cases[] = {
      {0x00, {}},
      {0x20, {}},
      {0xA0, {}},
      {0x30, {value_2, "000019           mask_2     00 00 00 03"}},
      {0x40, {"000015           value_1    00 00 00 02       --> 2"}},
      {0xC0,
       {"000015           value_1    00 00 00 02       --> 2", "000019           mask_1     00 00 00 03"}},
      {0x50, {value_2, "000019           value_1    00 00 00 03       --> 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    MeasurementBuilder b;
    b.string("A").word(0).byte(0).byte(0).raw({0, 0, 0, 0, 0}).word(0).word(2);
    b.string("SYM").byte(c.flags).byte(0);
    // As many longs are written as the case expects, with the values 2 and 3 in file order. The
    // number on a line thus tells which stored long it came from: for 0x50, value_2 shows 2 and
    // value_1 shows 3.
    for (uint32_t v = 2; v < 2 + c.longs.size(); ++v) b.u32(v);
    b.string("T").byte(0).byte(0);  // the second symbol
    auto lines = lines_of(field_lines(list_labels(b, 4, 1).out));
    auto uniq = std::find(lines.begin(), lines.end(), "000014           uniq       00                --> 0");
    // The iterator is used below, so a missing line has to end the test here.
    ASSERT_NE(uniq, lines.end());
    std::vector<std::string> longs(uniq + 1, uniq + 1 + static_cast<long>(c.longs.size()));
    EXPECT_EQ(longs, c.longs);
    ASSERT_LT(uniq + 1 + static_cast<long>(c.longs.size()), lines.end());
    // The second symbol takes 4 bytes: "T", its terminator, flags and uniq. With flags 0x30 the
    // two longs end at 21 + 8 = 29, so the line behind them has to begin with 00001d.
    EXPECT_EQ(uniq[1 + static_cast<long>(c.longs.size())].substr(0, 6), offset_text(b.size() - 4));
  }
}

TEST(Labels, SymbolsPartCodes) {
  struct Case {
    unsigned viewsize, format;
    const char* viewsize_line;
    const char* format_line;
  };
  const Case cases[] = {
      {0x40, 4, "000006         viewsize     40                --> Max",
       "000007         format       04                --> Ascii"},
      {0x80, 5, "000006         viewsize     80                --> Uniq",
       "000007         format       05                --> ????"},
      {0xC0, 6, "000006         viewsize     c0                --> 192",
       "000007         format       06                --> ????"},
      {0x00, 200, "000006         viewsize     00                --> 0",
       "000007         format       c8                --> ????"},
  };
  for (const Case& c : cases) {
    MeasurementBuilder b;
    b.string("A").word(0).byte(0).byte(0).byte(c.viewsize).byte(c.format).raw({0, 0, 0}).word(0).word(0);
    auto lines = lines_of(field_lines(list_labels(b, 4, 1).out));
    // The label's heading and four fields, the symbols heading and its seven fields make 13 lines,
    // since a count of 0 adds no records. The two lines under test are then at 6 and 7; index 4 is
    // the label's own format.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[6], c.viewsize_line);
    EXPECT_EQ(lines[7], c.format_line);
  }
}

TEST(Disa, NotValidIsOneByte) {
  for (int version : {0, 3, 4}) {
    MeasurementBuilder b;
    // The second byte has to stay unread. Taken as the low half of a flag word it would give
    // 0x0001, which lists SHOW_DATA_TRANSFERS as set.
    b.byte(0).byte(1);
    auto r = list_disa(b, version);
    EXPECT_EQ(r.out, joined({
                         "000000     disa",
                         "000000       flags          00                --> Not valid",
                     }));
    // A first byte of 0 ends the block in the versions tried here: no flag word and no counts
    // follow.
    EXPECT_EQ(r.offset, 1u);
    EXPECT_EQ(r.depth, kBlockDepth);
  }
}

TEST(Disa, FlagWordAndReferences) {
  MeasurementBuilder b;
  // In version 3 the clock count follows the flag word directly, without switches. Indexes are
  // stored from 0 and named from 1, so 5 becomes clock_6 and 2 becomes label_3.
  b.raw({0x01, 0x03}).byte(2).raw({0, 5}).byte(1).byte(2);
  auto r = list_disa(b, 3);
  EXPECT_EQ(r.out, joined({
                       "000000     disa",
                       "000000       flags          01 03             --> VALID,",
                       "                                                  SHOW_DATA_TRANSFERS,",
                       "                                                  BUS_MODE",
                       "000002       #_clocks       02                --> 2",
                       "000003         clock_index  00                --> clock_1",
                       "000004         clock_index  05                --> clock_6",
                       "000005       #_labels       01                --> 1",
                       "000006         label_index  02                --> label_3",
                   }));
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, kBlockDepth);
}

TEST(Disa, SwitchesOfVersion4) {
  MeasurementBuilder b;
  // The first byte is 0x02, so the block is listed to its end although VALID is clear: a zero
  // first byte cuts the block short, not a clear VALID bit.
  b.raw({0x02, 0x01}).byte(3);
  // A switch is 3 bytes, an unsigned id and a signed value: id 200 stays 200, while 0xFFFF is -1
  // and 0x8000 is -32768.
  b.byte(1).word(0xFFFF).byte(200).word(7).byte(3).word(0x8000);
  // A count of 0 still gets its line but no index lines. Index 0xFF is named label_256, so the 1
  // is added outside the range of a byte and does not wrap to 0.
  b.byte(0).byte(1).byte(0xFF);
  auto r = list_disa(b, 4);
  EXPECT_EQ(r.out, joined({
                       "000000     disa",
                       "000000       flags          02 01             --> !VALID,",
                       "                                                  SHOW_DATA_TRANSFERS,",
                       "                                                  !BUS_MODE",
                       "000002       #_switches     03                --> 3",
                       "000003       switch_1",
                       "000003         switch_id    01                --> 1",
                       "000004         switch_value ff ff             --> -1",
                       "000006       switch_2",
                       "000006         switch_id    c8                --> 200",
                       "000007         switch_value 00 07             --> 7",
                       "000009       switch_3",
                       "000009         switch_id    03                --> 3",
                       "00000a         switch_value 80 00             --> -32768",
                       "00000c       #_clocks       00                --> 0",
                       "00000d       #_labels       01                --> 1",
                       "00000e         label_index  ff                --> label_256",
                   }));
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, kBlockDepth);
}

TEST(Labels, CutRecordIsPrematureEof) {
  MeasurementBuilder b;
  // The record ends after one of the two flag bytes.
  b.string("A").byte(0x01);
  auto r = list_labels(b, 3, 1);
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.err, "block.mf : Premature EOF\n");
  // The field's name is written before its bytes are read, so the line is begun. The one byte that
  // was there, 0x01, does not appear, because the contents are written once the whole word is in.
  EXPECT_EQ(r.out, joined({
                       "000000     label_1",
                       "000000       name           41 00             --> \"A\"",
                       "000002       flags",
                   }));
}

}  // namespace

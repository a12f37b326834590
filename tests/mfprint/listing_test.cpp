// The listing writer, the field readers and the field printers, called directly on a fresh state.
#include "mfprint/listing.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::BlockResult;
using kvtest::list_block;
using mfprint::g;

// The cast keeps the conversion to the string's size type explicit; n must not be negative, or it
// would become a huge length.
std::string blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// The expected bytes show the encodings: byte() keeps the low eight bits, so 0x1ff is written as
// ff. In a stamp_var, the high half of the first byte counts the bytes that follow, the true
// argument sets 0x08, and the lowest bits can hold the top of the value. So 300 (0x12c) is 20 01
// 2c when two bytes are asked for, but 11 2c by default.
TEST(MeasurementBuilder, WritesBigEndianFieldsAndBothStampLayouts) {
  kvtest::MeasurementBuilder b;
  b.byte(0x1ff).word(0x1234).u24(0xabcdef).u32(0x01020304).string("ab");
  b.stamp_var(300, false, 2).stamp_var(100, true).stamp_var(0x12c).stamp8_count(kvtest::kTimeOrigin + 200);
  // The literal is split before "ab" because the hex escape \x04 would otherwise take a and b as
  // further hex digits. The explicit length 28 is needed because the data contains zero bytes, at
  // which a plain C string would end.
  EXPECT_EQ(b.bytes(), std::string("\xff\x12\x34\xab\xcd\xef\x01\x02\x03\x04"
                                   "ab\0"
                                   "\x20\x01\x2c\x18\x64\x11\x2c"
                                   "\x01\x00\x00\x00\x00\x00\x00\xc8",
                                   28));
  // place_settings() stores the current size, 40 or 0x28 after the padding, as a big-endian long
  // at offset 18. It overwrites what stood there, in this case the tail of the stamps written
  // above, and so must come after the padding.
  b.pad_to(40).place_settings();
  EXPECT_EQ(b.bytes().substr(18, 4), std::string("\0\0\0\x28", 4));
}

// Where the contents and the interpretation go, by where the name and the contents end.
TEST(Columns, ContentsAt28AndInterpretationAt46OrOneBlankPast) {
  // With the name stack at depth 1 a name starts at column 9: six offset digits, a blank and two
  // columns for the level. A name of 19 characters therefore ends exactly at 28 and its contents
  // follow with no blank, while one of 20 ends at 29 and pushes the contents to a new line.
  struct Case {
    const char* what;
    std::function<void()> body;
    std::string expected;
  };
  const Case cases[] = {
      {"name ending at column 28", [] { mfprint::byte_field("name_of_nineteen_c_"); },
       "000000   name_of_nineteen_c_01"},
      {"name past column 28", [] { mfprint::byte_field("name_of_twenty_chars"); },
       "000000   name_of_twenty_chars\n" + blanks(28) + "01"},
      {"contents ending before 46",
       [] { mfprint::put_interp("%d", mfprint::as_int16(mfprint::word_field("w"))); },
       "000000   w                  01 ff             --> 511"},
      {"contents ending at 46",
       [] {
         mfprint::next_name("bits");
         // Eighteen digits from column 28 end exactly at 46. The arrow still needs a blank before
         // it, so it lands at 47; the 20 digits of the next case end at 48 and put it at 49.
         mfprint::bits_contents(28, mfprint::get_byte(), 18);
         mfprint::put_interp("x");
       },
       "000000   bits               000000000000000001 --> x"},
      {"contents past 46",
       [] {
         mfprint::next_name("bits");
         mfprint::bits_contents(mfprint::kContentsColumn, 5, 20);
         mfprint::put_interp("x");
       },
       "000000   bits               00000000000000000101 --> x"},
  };
  for (const Case& c : cases) {
    // Every case gets the same two input bytes and takes only what it needs: the single-byte
    // fields see 01, the word sees 01 ff, which is 511, and the last case reads nothing.
    BlockResult r = list_block(c.body, std::string("\x01\xff", 2), 0, 1);
    EXPECT_EQ(r.out, c.expected) << c.what;
  }
}

// The column after a write is one past the last character: "b" written at 4 leaves it at 5. Asking
// for 4 again therefore breaks the line, while asking for 5 after "c" adds nothing.
TEST(Columns, PutAtMovesRightWithBlanksAndLeftWithANewline) {
  BlockResult r = list_block(
      [] {
        mfprint::put_at(0, "a");  // at column 0 already: no empty line
        mfprint::put_at(4, "b");
        mfprint::put_at(4, "c");  // passed: a new line
        mfprint::put_at(5, "d");  // reached: nothing
        mfprint::put_at(mfprint::kHere, "%s%d", "e", 7);
      },
      {}, 0, -1);
  EXPECT_EQ(r.out, "a   b\n    cde7");
}

// The hidden text would fill columns 10 to 15 and leaves the column at 16, so the visible "x" at
// 20 is preceded by four blanks only. Code that switches output back on can thus rely on the
// column being where it would have been anyway.
TEST(Columns, OutputOffWritesNothingButCountsColumns) {
  BlockResult r = list_block(
      [] {
        g.output_on = false;
        mfprint::put_at(10, "hidden");
        g.output_on = true;
        mfprint::put_at(20, "x");
      },
      {}, 0, -1);
  EXPECT_EQ(r.out, blanks(4) + "x");
}

TEST(NameStack, DotsOpenLevelsWithTheSameOffset) {
  BlockResult r = list_block(
      [] {
        // An argument of 0 empties the stack, so the first push lands on depth 0. The -1 further
        // down instead drops one level, "mode", which makes "pod3" the top that next_name then
        // replaces.
        mfprint::set_depth(0);
        mfprint::push_name("%s", "SECTION");
        mfprint::get_byte();
        mfprint::push_name("pod%d.flags", 3);  // two levels
        mfprint::next_name("mode");            // replaces only "flags"
        mfprint::set_depth(-1);
        mfprint::next_name("next");  // a sibling of "pod3"
      },
      "x", 0, -1);
  // Each name line carries the offset at the moment of its push. The byte read after SECTION moves
  // it to 1, and both levels of the dotted name show that same 1 because nothing is read between
  // them.
  EXPECT_EQ(r.out,
            "000000 SECTION\n"
            "000001   pod3\n"
            "000001     flags\n"
            "000001     mode\n"
            "000001   next");
  EXPECT_EQ(r.depth, 1);
}

// Offsets of seven digits reach the name column, and those of eight pass it: the name goes on a line of
// its own.
TEST(NameStack, OffsetsHaveAtLeastSixDigits) {
  const std::pair<uint32_t, const char*> cases[] = {{0, "000000 x"},
                                                    {0xabcdef, "abcdef x"},
                                                    {0x1000000, "1000000x"},
                                                    {0xfedcba9, "fedcba9x"},
                                                    {0x10000000, "10000000\n       x"},
                                                    {0xffffffff, "ffffffff\n       x"}};
  for (const auto& [offset, line] : cases) {
    // The init-capture gives the lambda its own copy under a new name, since a structured binding
    // could not be captured directly before C++20.
    BlockResult r = list_block(
        [at = offset] {
          g.offset = at;
          mfprint::push_name("x");
        },
        {}, 0, -1);
    EXPECT_EQ(r.out, line);
  }
}

// A negative n drops that many levels, stopping at the empty stack, which is depth -1: from 2, -5
// gives -1. Zero or a positive n is the number of levels to have afterwards, so the depth becomes
// n - 1: 1 from depth 4 gives 0, and 3 from depth 0 raises it to 2.
TEST(NameStack, SetDepthDropsOrKeepsLevelsAndNeverGoesBelowEmpty) {
  struct Case {
    int start;
    int n;
    int depth;
  };
  const Case cases[] = {{2, -5, -1}, {2, -1, 1}, {2, 0, -1}, {-1, 0, -1}, {0, 3, 2}, {4, 1, 0}};
  for (const Case& c : cases) {
    BlockResult r = list_block([&] { mfprint::set_depth(c.n); }, {}, 0, c.start);
    EXPECT_EQ(r.depth, c.depth) << "depth " << c.start << ", set_depth(" << c.n << ")";
  }
}

TEST(Readers, ReadBigEndianAndCountTheOffset) {
  unsigned byte = 0, word = 0;
  uint32_t u24 = 0, value = 0;
  std::string text;
  // The reads take 1, 2, 3 and 4 bytes, then "ok" with its terminator, which brings the offset to
  // 13. Skipping two makes 15, and skip_to(20) takes five more. The input holds 21 bytes, so
  // stopping at 20 shows that the skip does not run on to the end.
  BlockResult r = list_block(
      [&] {
        byte = mfprint::get_byte();
        word = mfprint::get_word();
        u24 = mfprint::get_u24();
        value = mfprint::get_long();
        text = mfprint::get_string();
        mfprint::skip_bytes(2);
        mfprint::skip_to(g.offset);  // here already: reads nothing
        mfprint::skip_to(20);
      },
      kvtest::MeasurementBuilder()
          .raw({0xfe, 0x80, 0x01})
          .u24(0xabcdef)
          .u32(0x89abcdef)
          .string("ok")
          .fill(8)
          .bytes(),
      0, -1);
  EXPECT_TRUE(r.completed);
  // Values with the top bit set are used on purpose: a reader that went through a signed char
  // would return a sign-extended number here instead of 0xfe.
  EXPECT_EQ(byte, 0xfeu);
  EXPECT_EQ(word, 0x8001u);
  EXPECT_EQ(u24, 0xabcdefu);
  EXPECT_EQ(value, 0x89abcdefu);
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(r.offset, 20u);
}

TEST(Readers, EndOfInputAndBackwardSkipAreFatal) {
  // Three bytes are one too few for a long, so the read fails partway. The name is already written
  // by then, which is why it remains in the output.
  BlockResult eof = list_block(
      [] {
        mfprint::next_name("value");
        mfprint::get_long();
      },
      "abc", 0, -1);
  EXPECT_FALSE(eof.completed);
  EXPECT_EQ(eof.out, "000000 value");  // the partial line stays, without a newline
  EXPECT_EQ(eof.err, "block.mf : Premature EOF\n");

  // The input cannot be rewound, so a target behind the current offset ends the run. The offset
  // stays at 4, where the skip before it left off.
  BlockResult back = list_block(
      [] {
        mfprint::skip_bytes(4);
        mfprint::skip_to(3);
      },
      "abcdef", 0, -1);
  EXPECT_FALSE(back.completed);
  EXPECT_EQ(back.err, "Unexpected I/O error\n");
  EXPECT_EQ(back.offset, 4u);
}

TEST(FieldPrinters, ShowBytesMostSignificantFirstAndReturnTheValue) {
  uint32_t u24 = 0, value = 0;
  // The printers ending in _in push a new level, and the others replace the name at the current
  // one. Starting at depth 0, "b" opens depth 1 and "w" takes its place; "u", "l" and "w2" each go
  // one deeper, with "l2" replacing "l" in between.
  BlockResult r = list_block(
      [&] {
        mfprint::byte_field_in("b");
        mfprint::word_field("w");
        u24 = mfprint::u24_field_in("u");
        value = mfprint::long_field_in("l");
        mfprint::long_field("l2");
        mfprint::word_field_in("w2");
      },
      kvtest::MeasurementBuilder()
          .byte(0xa0)
          .word(0xbeef)
          .u24(0x123456)
          .u32(0xdeadbeef)
          .u32(7)
          .word(0x8000)
          .bytes(),
      0, 0);
  EXPECT_EQ(r.out,
            "000000   b                  a0\n"
            "000001   w                  be ef\n"
            "000003     u                12 34 56\n"
            "000006       l              de ad be ef\n"
            "00000a       l2             00 00 00 07\n"
            "00000e         w2           80 00");
  EXPECT_EQ(u24, 0x123456u);
  EXPECT_EQ(value, 0xdeadbeefu);
}

// Strings and byte runs as hex dumps of six bytes to a line, continuation lines at column 28.
TEST(HexDump, WrapsAfterSixBytes) {
  // The terminating zero is part of the dump but not of the returned text. It counts towards the
  // six: "abcde" just fits on one line, while "abcdef" sends its 00 to a second one.
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string pad = blanks(28);
  const Case cases[] = {
      {std::string("\0", 1), "000000   s                  00"},
      {std::string("abcde\0", 6), "000000   s                  61 62 63 64 65 00"},
      {std::string("abcdef\0", 7), "000000   s                  61 62 63 64 65 66\n" + pad + "00"},
      {std::string("\x80\xff\x7f\0", 4), "000000   s                  80 ff 7f 00"},
      {std::string(13, 'a') + std::string("\0", 1),
       "000000   s                  61 61 61 61 61 61\n" + pad + "61 61 61 61 61 61\n" + pad + "61 00"},
  };
  for (const Case& c : cases) {
    std::string text;
    BlockResult r = list_block([&] { text = mfprint::string_field("s"); }, c.bytes, 0, 1);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(text, c.bytes.substr(0, c.bytes.size() - 1));
  }
}

TEST(HexDump, StringsOfAnyLengthAreReadWhole) {
  std::string long_text(1000, 'x');
  std::string text;
  // The string takes 1001 bytes with its terminator: 166 full rows of six and a last row of five,
  // whose dump ends at column 42, so four blanks lead to the interpretation at 46. The extra 0x55
  // must stay unread, which the offset of 1001 confirms. The text itself is also printed whole,
  // with no limit from the formatting.
  BlockResult r = list_block(
      [&] {
        text = mfprint::string_field_in("name");
        mfprint::put_interp("\"%s\"", text.c_str());
      },
      kvtest::MeasurementBuilder().string(long_text).byte(0x55).bytes(), 0, 0);
  EXPECT_EQ(text, long_text);
  EXPECT_EQ(r.offset, 1001u);
  EXPECT_TRUE(r.out.ends_with("\n" + blanks(28) + "78 78 78 78 00    --> \"" + long_text + "\""));
}

TEST(HexDump, BytesContentsMovesToColumn28EvenForNoBytes) {
  std::string bytes;
  // "none" ends at column 13 and gets 15 blanks to reach 28 although no byte follows. Since
  // nothing was read, "seven" shows the same offset. Its interpretation goes on the last row of
  // the dump, beside 07.
  BlockResult r = list_block(
      [&] {
        mfprint::next_name("none");
        mfprint::bytes_contents(0);
        mfprint::next_name("seven");
        bytes = mfprint::bytes_contents(7);
        mfprint::put_interp("done");
      },
      "\x01\x02\x03\x04\x05\x06\x07", 0, 1);
  EXPECT_EQ(r.out, "000000   none" + blanks(15) + "\n" + "000000   seven              01 02 03 04 05 06\n" +
                       blanks(28) + "07" + blanks(16) + "--> done");
  EXPECT_EQ(bytes, "\x01\x02\x03\x04\x05\x06\x07");
}

// Bits above the requested width are ignored: one bit of 0xff is a single 1. The second call
// continues where the first stopped because kHere does not move the column.
TEST(BitsContents, WritesTheLowBitsMostSignificantFirst) {
  BlockResult r = list_block(
      [] {
        mfprint::bits_contents(2, 0xa5, 8);
        mfprint::bits_contents(mfprint::kHere, 0x80000001u, 32);
        mfprint::bits_contents(mfprint::kHere, 0xff, 1);
      },
      {}, 0, -1);
  EXPECT_EQ(r.out, "  10100101100000000000000000000000000000011");
}

// The low n bits are the last n characters of the 32-digit binary text, hence the substring from
// 32 - n. The full width is worth covering because shifting a 32-bit value by 32 is undefined in
// C++.
TEST(BitsContents, EveryWidthFrom1To32) {
  constexpr uint32_t kValue = 0xdeadbeef;
  for (int n = 1; n <= 32; ++n) {
    BlockResult r = list_block([n] { mfprint::bits_contents(mfprint::kHere, kValue, n); }, {}, 0, -1);
    EXPECT_EQ(r.out, std::bitset<32>(kValue).to_string().substr(static_cast<size_t>(32 - n))) << n << " bits";
  }
}

constexpr mfprint::Flag kAnalFlags[] = {{0x01, "ANAL_ON"}, {0x02, "ANAL_SEQ_CHECK"}};

TEST(FlagsInterp, ListsEveryNameWithBangForClearBits) {
  // Column 50 is where the first name starts, after the four characters of "--> " at 46, so
  // continuation names line up under it. A comma follows each name but the last.
  const std::string pad = blanks(50);
  struct Case {
    unsigned value;
    std::string expected;
  };
  const Case cases[] = {
      {1, "000006   flags              01                --> ANAL_ON,\n" + pad + "!ANAL_SEQ_CHECK"},
      {0, "000006   flags              00                --> !ANAL_ON,\n" + pad + "!ANAL_SEQ_CHECK"},
      {3, "000006   flags              03                --> ANAL_ON,\n" + pad + "ANAL_SEQ_CHECK"},
  };
  for (const Case& c : cases) {
    // Six filler bytes come first, so that the field is listed at offset 6.
    std::string input = "123456";
    input.push_back(static_cast<char>(c.value));
    BlockResult r = list_block(
        [] {
          mfprint::skip_bytes(6);
          mfprint::flags_interp(mfprint::byte_field("flags"), kAnalFlags);
        },
        input, 0, 1);
    EXPECT_EQ(r.out, c.expected) << "value " << c.value;
  }
}

// The entry with the null name ends the table, so the one after it must never be listed.
constexpr mfprint::Flag kEndedFlags[] = {{0x0c, "MODE"}, {0x01, "ON"}, {0, nullptr}, {0x02, "NEVER"}};

TEST(FlagsInterp, MultiBitMasksEndRowsAndLinesPast46) {
  // A mask of several bits counts as set when any of its bits is: 0x04 against 0x0c gives MODE
  // without a bang. With the line already at 49, the list starts on a new line at column 46,
  // unlike put_interp, which would stay on the line and leave one blank.
  BlockResult r = list_block(
      [] {
        mfprint::put_at(48, "x");
        mfprint::flags_interp(0x04, kEndedFlags);
      },
      {}, 0, -1);
  EXPECT_EQ(r.out, blanks(48) + "x\n" + blanks(46) + "--> MODE,\n" + blanks(50) + "!ON");

  // An empty table writes nothing at all, not even the arrow.
  BlockResult empty = list_block([] { mfprint::flags_interp(1, {}); }, {}, 0, -1);
  EXPECT_EQ(empty.out, "");
}

// The second argument is the index of a 16-bit word, and a bit's channel is 16 times that index
// plus the bit number: index 5 covers 80 to 95. In the first case nine entries bring the column
// from 50 to 77, and "86," would take it to 80, so it starts a new line.
TEST(ChanInterp, ListsChannelsDescendingAndWrapsBeforeColumn80) {
  const std::string pad = blanks(50);
  BlockResult pods = list_block(
      [] {
        mfprint::next_name("chan 95-80");
        mfprint::bits_contents(mfprint::kContentsColumn, 0xffff, 16);
        mfprint::chan_interp(0xffff, 5);
      },
      {}, 0, 1);
  EXPECT_EQ(pods.out, "000000   chan 95-80         1111111111111111  --> 95,94,93,92,91,90,89,88,87,\n" +
                          pad + "86,85,84,83,82,81,80");

  BlockResult alloc =
      list_block([] { mfprint::chan_interp(mfprint::word_field("chan_alloc"), 0); }, "\xff\xff", 0, 1);
  EXPECT_EQ(alloc.out, "000000   chan_alloc         ff ff             --> 15,14,13,12,11,10,9,8,7,6,5,\n" +
                           pad + "4,3,2,1,0");

  // Bits 15, 10, 5 and 0 are set in 0x8421; with 32 added for index 2 they become 47, 42, 37 and
  // 32.
  BlockResult some = list_block([] { mfprint::chan_interp(0x8421, 2); }, {}, 0, -1);
  EXPECT_EQ(some.out, blanks(46) + "--> 47,42,37,32");

  BlockResult none = list_block([] { mfprint::chan_interp(0, 0); }, {}, 0, -1);
  EXPECT_EQ(none.out, blanks(46) + "--> None");
}

TEST(SmallInterps, QuotedTextDecimalValueAndByteNumber) {
  // The length of 5 is given because the input has a zero inside. The last byte, 0xff, must come
  // out as 255 and not as -1.
  BlockResult r = list_block(
      [] {
        mfprint::quoted_interp(mfprint::string_field("name"));
        mfprint::decimal_interp(mfprint::byte_field("count"));
        mfprint::byte_number_field("first");
      },
      std::string("AB\0\x05\xff", 5), 0, 1);
  EXPECT_EQ(r.out,
            "000000   name               41 42 00          --> \"AB\"\n"
            "000003   count              05                --> 5\n"
            "000004   first              ff                --> 255");
  EXPECT_EQ(r.offset, 5u);
}

TEST(EntriesInThrees, LinesNamedAfterTheirFirstEntryOneLevelDown) {
  // The names count entries from 1, while the callback gets an index from 0: "entry_4" holds the
  // entry with index 3, printed as 004. The callback writes at kHere because the contents column
  // is already reached when it is called, and the blank after each entry comes from its own
  // format.
  BlockResult r = list_block(
      [] {
        mfprint::next_name("table");
        mfprint::entries_in_threes(
            "entry", 4, 1, [](int j, uint32_t b) { mfprint::put_at(mfprint::kHere, "%d%02x ", j, b); });
      },
      "\x01\x02\x03\x04", 0, 1);
  EXPECT_EQ(r.out,
            "000000   table\n"
            "000000     entry_1          001 102 203 \n"
            "000003     entry_4          004 ");
  // The level opened for the rows is closed again, so the caller's next name is a sibling of
  // "table".
  EXPECT_EQ(r.depth, 1);

  // A negative count is treated like no entries: no byte is read, no line is written and the depth
  // is unchanged.
  BlockResult none =
      list_block([] { mfprint::entries_in_threes("entry", -1, 1, [](int, uint32_t) {}); }, "\x01", 0, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.offset, 0u);
  EXPECT_EQ(none.depth, 1);
}

// The last entry doubles as the text for unknown codes, so a table must end with one and cannot be
// empty. Code 2 reaches it directly; 0xffffffff is brought down to it and does not index past the
// end.
TEST(NameOf, CodesPastTheTableTakeItsLastEntry) {
  constexpr const char* kNames[] = {"ZERO", "ONE", "????"};
  EXPECT_STREQ(mfprint::name_of(kNames, 1), "ONE");
  EXPECT_STREQ(mfprint::name_of(kNames, 2), "????");
  EXPECT_STREQ(mfprint::name_of(kNames, 0xffffffffu), "????");
}

}  // namespace

// The walk's readers, names and field reporters with the listing writer as their consumer, and the listing
// writer itself, called directly on fresh objects.
#include "kvfile/outputs/listing.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "kvfile/measurement/walk.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvfile::Walk;
using kvtest::BlockResult;
using kvtest::list_block;

std::string blanks(int n) {
  // n must not be negative: the cast would turn it into a huge length and the constructor would
  // throw.
  return std::string(static_cast<size_t>(n), ' ');
}

TEST(MeasurementBuilder, WritesBigEndianFieldsAndBothStampLayouts) {
  kvtest::MeasurementBuilder b;
  // byte() keeps the low eight bits, so 0x1ff is written as ff.
  b.byte(0x1ff).word(0x1234).u24(0xabcdef).u32(0x01020304).string("ab");
  // In the variable stamps the high half of the first byte counts the bytes that follow, 0x08
  // carries the bool, and the low three bits are the top of the value. So 300 = 0x12c is 11 2c at
  // its shortest and 20 01 2c when two bytes are asked for; 100 with the bool set is 18 64.
  b.stamp_var(300, false, 2).stamp_var(100, true).stamp_var(0x12c).stamp8_count(kvtest::kTimeOrigin + 200);
  // The length is given because the text contains zero bytes, which would end a plain literal
  // early. The literal is split before "ab" because a hex escape takes as many hex digits as
  // follow it, and would swallow both letters.
  EXPECT_EQ(b.bytes(), std::string("\xff\x12\x34\xab\xcd\xef\x01\x02\x03\x04"
                                   "ab\0"
                                   "\x20\x01\x2c\x18\x64\x11\x2c"
                                   "\x01\x00\x00\x00\x00\x00\x00\xc8",
                                   28));
  // place_settings writes the size reached, 40 = 0x28, as a big-endian long at offset 18, over the
  // stamp bytes that stood there.
  b.pad_to(40).place_settings();
  EXPECT_EQ(b.bytes().substr(18, 4), std::string("\0\0\0\x28", 4));
}

// The listing writer alone: what the calls write.
std::string written(const std::function<void(kvfile::Listing&)>& calls) {
  std::ostringstream out;
  kvfile::Listing listing(*out.rdbuf(), "<stdout>");
  calls(listing);
  // The flush has to come before str(), so that text still held by the listing reaches the stream
  // first.
  listing.flush();
  return out.str();
}

// Where the contents and the interpretation go, by where the name and the contents end.
TEST(Columns, ContentsAt28AndInterpretationAt46OrOneBlankPast) {
  struct Case {
    const char* what;
    std::function<void(Walk&)> body;
    std::string bytes;
    std::string expected;
  };
  // At depth 1 a name starts at column 9, so 19 letters end exactly at 28 and the contents follow
  // without a blank, while 20 letters send them to a new line. Likewise six bytes of three columns
  // end at 46, where the arrow follows directly, and 24 binary digits end at 52, so the arrow
  // comes one blank later.
  const Case cases[] = {
      {"name ending at column 28", [](Walk& w) { w.byte("name_of_nineteen_c_"); }, "\x01",
       "000000   name_of_nineteen_c_01"},
      {"name past column 28", [](Walk& w) { w.byte("name_of_twenty_chars"); }, "\x01",
       "000000   name_of_twenty_chars\n" + blanks(28) + "01"},
      {"contents ending before 46", [](Walk& w) { w.says("%d", w.sword("w")); }, std::string("\x01\xff", 2),
       "000000   w                  01 ff             --> 511"},
      {"contents ending at 46",
       [](Walk& w) {
         // The id given to next() selects how the contents are written: here each byte is followed
         // by a blank, the last one too, which fills the columns up to 46.
         w.next({kvfile::Id::kStampPrefix}, "each");
         w.get_bytes(6);
         w.says("x");
       },
       "abcdef", "000000   each               61 62 63 64 65 66  --> x"},
      {"contents past 46",
       [](Walk& w) {
         w.next({kvfile::Id::kQualLevels}, "bits");
         w.get_u24();
         w.says("x");
       },
       "\x01\x02\x03", "000000   bits               000000010000001000000011 --> x"},
  };
  for (const Case& c : cases) {
    BlockResult r = list_block(c.body, c.bytes, 0, 1);
    EXPECT_EQ(r.out, c.expected) << c.what;
  }
}

TEST(Columns, PutAtMovesRightWithBlanksAndLeftWithANewline) {
  // Columns count from 0. After "b" at column 4 the writer stands at 5, so a second put_at(4) has
  // to start a new line, and put_at(5) after "c" finds its column reached. kHere writes on without
  // moving.
  std::string out = written([](kvfile::Listing& l) {
    l.put_at(0, "a");  // at column 0 already: no empty line
    l.put_at(4, "b");
    l.put_at(4, "c");  // passed: a new line
    l.put_at(5, "d");  // reached: nothing
    l.put_at(kvfile::kHere, "e7");
  });
  EXPECT_EQ(out, "a   b\n    cde7");
}

// The file header is read whether or not it is listed: a walk that does not report writes nothing.
TEST(Columns, AWalkNotReportedWritesNothing) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.report(false);
        w.byte("hidden");
        w.says("x");
        w.report(true);
        w.byte("shown");
      },
      "\x01\x02", 0, 1);
  // The offset 000001 shows that the hidden byte was read and counted, though neither its name nor
  // its interpretation was written.
  EXPECT_EQ(r.out, "000001   shown              02");
}

TEST(NameStack, DotsOpenLevelsWithTheSameOffset) {
  BlockResult r = list_block(
      [](Walk& w) {
        // The walk starts with an empty stack, at depth -1, and 0 leaves it empty, so the push
        // opens depth 0.
        w.set_depth(0);
        w.push("%s", "SECTION");
        w.get_byte();
        // Nothing is read between here and the end, so the lines from pod3 on share the offset
        // 000001.
        w.push("pod%d.flags", 3);  // two levels
        w.next("mode");            // replaces only "flags"
        // This drops "mode" and leaves "pod3" on top, which the next() below then replaces.
        w.set_depth(-1);
        w.next("next");  // a sibling of "pod3"
      },
      "x", 0, -1);
  EXPECT_EQ(r.out,
            "000000 SECTION              78\n"
            "000001   pod3\n"
            "000001     flags\n"
            "000001     mode\n"
            "000001   next");
  EXPECT_EQ(r.depth, 1);
}

// Offsets of seven digits reach the name column, and those of eight pass it: the name goes on a line of
// its own.
TEST(NameStack, OffsetsHaveAtLeastSixDigits) {
  // A name at depth 0 belongs at column 7. Seven digits end exactly there, so the name follows
  // without a blank; eight digits have passed it, so it goes to column 7 of a new line.
  const std::pair<uint32_t, const char*> cases[] = {{0, "000000 x"},
                                                    {0xabcdef, "abcdef x"},
                                                    {0x1000000, "1000000x"},
                                                    {0xfedcba9, "fedcba9x"},
                                                    {0x10000000, "10000000\n       x"},
                                                    {0xffffffff, "ffffffff\n       x"}};
  for (const auto& [offset, line] : cases) {
    BlockResult r = list_block(
        [at = offset](Walk& w) {
          // The offset is set without reading, so offsets up to 0xffffffff need no input.
          w.set_offset(at);
          w.push("x");
        },
        {}, 0, -1);
    EXPECT_EQ(r.out, line);
  }
}

TEST(NameStack, SetDepthDropsOrKeepsLevelsAndNeverGoesBelowEmpty) {
  struct Case {
    int start;
    int n;
    int depth;
  };
  // A positive n leaves n levels, so 3 gives depth 2, even when there were fewer before. 0 empties
  // the stack, which is depth -1. A negative n drops that many levels and stops at empty: -5 from
  // depth 2 gives -1.
  const Case cases[] = {{2, -5, -1}, {2, -1, 1}, {2, 0, -1}, {-1, 0, -1}, {0, 3, 2}, {4, 1, 0}};
  for (const Case& c : cases) {
    BlockResult r = list_block([&](Walk& w) { w.set_depth(c.n); }, {}, 0, c.start);
    EXPECT_EQ(r.depth, c.depth) << "depth " << c.start << ", set_depth(" << c.n << ")";
  }
}

TEST(Readers, ReadBigEndianAndCountTheOffset) {
  unsigned byte = 0, word = 0;
  uint32_t u24 = 0, value = 0;
  std::string text;
  BlockResult r = list_block(
      [&](Walk& w) {
        byte = w.get_byte();
        word = w.get_word();
        u24 = w.get_u24();
        value = w.get_long();
        text = w.get_string();
        // The fields before this take 1 + 2 + 3 + 4 + 3 = 13 bytes, with the terminator of "ok"
        // counted, so the skip ends at 15.
        w.skip(2);
        w.skip_to(w.offset());  // here already: reads nothing
        w.skip_to(20);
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
  // The values have their top bit set, so a reader that extended the sign would give other numbers
  // here.
  EXPECT_EQ(byte, 0xfeu);
  EXPECT_EQ(word, 0x8001u);
  EXPECT_EQ(u24, 0xabcdefu);
  EXPECT_EQ(value, 0x89abcdefu);
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(r.offset, 20u);
}

TEST(Readers, EndOfInputAndBackwardSkipAreFatal) {
  BlockResult eof = list_block(
      [](Walk& w) {
        // Three bytes are too few for a long. The name is already out when the read fails, and the
        // bytes that were there are not shown.
        w.next("value");
        w.get_long();
      },
      "abc", 0, -1);
  EXPECT_FALSE(eof.completed);
  EXPECT_EQ(eof.out, "000000 value");  // the partial line stays, without a newline
  EXPECT_EQ(eof.err, "block.mf : Premature EOF\n");

  // Skipping backward stops the walk with a message of its own, and the offset stays at 4.
  BlockResult back = list_block(
      [](Walk& w) {
        w.skip(4);
        w.skip_to(3);
      },
      "abcdef", 0, -1);
  EXPECT_FALSE(back.completed);
  EXPECT_EQ(back.err, "Unexpected I/O error\n");
  EXPECT_EQ(back.offset, 4u);
}

TEST(FieldPrinters, ShowBytesMostSignificantFirstAndReturnTheValue) {
  uint32_t u24 = 0, value = 0;
  BlockResult r = list_block(
      [&](Walk& w) {
        // The calls ending in _in open a level under the current name, the others replace that
        // name. From depth 0, "b" goes to 1 and "w" takes its place, "u" opens 2, "l" opens 3 and
        // "l2" takes its place, and "w2" opens 4.
        w.byte_in("b");
        w.word("w");
        u24 = w.u24_in("u");
        value = w.u32_in("l");
        w.u32("l2");
        w.word_in("w2");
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
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string pad = blanks(28);
  // The terminator is shown and counts among the six: "abcde" fills one line with it, "abcdef"
  // pushes the 00 onto a second, and thirteen letters give lines of 6, 6 and 2. The lengths are
  // given so that the zero bytes become part of the input.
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
    BlockResult r = list_block([&](Walk& w) { text = w.string("s"); }, c.bytes, 0, 1);
    EXPECT_EQ(r.out, c.expected);
    // The returned text leaves out the terminator that the dump shows.
    EXPECT_EQ(text, c.bytes.substr(0, c.bytes.size() - 1));
  }
}

TEST(HexDump, StringsOfAnyLengthAreReadWhole) {
  std::string long_text(1000, 'x');
  std::string text;
  BlockResult r = list_block(
      [&](Walk& w) {
        text = w.string_in("name");
        w.says_quoted(text);
      },
      kvtest::MeasurementBuilder().string(long_text).byte(0x55).bytes(), 0, 0);
  EXPECT_EQ(text, long_text);
  // The 1001 bytes include the terminator; the 0x55 behind it has to stay unread.
  EXPECT_EQ(r.offset, 1001u);
  // 1001 bytes are 166 full lines and 5 bytes more, so the last line holds four letters and the
  // 00, and the interpretation stands beside it.
  EXPECT_TRUE(r.out.ends_with("\n" + blanks(28) + "78 78 78 78 00    --> \"" + long_text + "\""));
}

// A field of no bytes shows no contents; one of seven wraps, and its interpretation follows the last line.
TEST(HexDump, ByteRunsWrapAndTheInterpretationFollowsTheirLastLine) {
  std::string bytes;
  BlockResult r = list_block(
      [&](Walk& w) {
        w.next("none");
        w.get_bytes(0);
        w.next("seven");
        bytes = w.get_bytes(7);
        w.says("done");
      },
      "\x01\x02\x03\x04\x05\x06\x07", 0, 1);
  // "07" ends at column 30, and 16 blanks bring the arrow to 46.
  EXPECT_EQ(r.out, "000000   none\n000000   seven              01 02 03 04 05 06\n" + blanks(28) + "07" +
                       blanks(16) + "--> done");
  EXPECT_EQ(bytes, "\x01\x02\x03\x04\x05\x06\x07");
}

// Lines of an interpretation that stand beside the lines of the contents, one for one.
TEST(HexDump, InterpretationBesideTheContents) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.next({kvfile::Id::kLineOrder}, "order");
        // Each round reads one line of contents and interprets it at once. The second read finds
        // the line past column 28 and so begins a new one there.
        for (const char* line : {"a", "b"}) {
          w.get_bytes(6);
          w.says("%s", line);
        }
      },
      std::string(12, '\0'), 0, 1);
  const std::string zeros = "00 00 00 00 00 00 ";
  EXPECT_EQ(r.out, "000000   order              " + zeros + "--> a\n" + blanks(28) + zeros + "--> b");
}

TEST(BitsContents, WritesTheLowBitsMostSignificantFirst) {
  std::string out = written([](kvfile::Listing& l) {
    // An empty text moves to the column and writes nothing more, so the bits start behind two
    // blanks.
    l.put_at(2, "");
    l.bits(0xa5, 8);
    l.bits(0x80000001u, 32);
    // Bits above the width are ignored: of 0xff one digit is written.
    l.bits(0xff, 1);
  });
  EXPECT_EQ(out, "  10100101100000000000000000000000000000011");
}

TEST(BitsContents, EveryWidthFrom1To32) {
  constexpr uint32_t kValue = 0xdeadbeef;
  for (int n = 1; n <= 32; ++n) {
    std::string out = written([n](kvfile::Listing& l) { l.bits(kValue, n); });
    // The bitset text has the highest bit first, so the low n bits are its last n characters.
    // Leading zeros stay: for n = 5 the value ends in 01111.
    EXPECT_EQ(out, std::bitset<32>(kValue).to_string().substr(static_cast<size_t>(32 - n))) << n << " bits";
  }
}

TEST(BitsContents, FieldsShownInBinaryAndAsChannelBits) {
  BlockResult r = list_block(
      [](Walk& w) {
        // The same readers write hex elsewhere; the id given to next() turns the contents into
        // binary digits, and kViewChannels puts a "b" before them.
        w.next({kvfile::Id::kQualLevels}, "byte");
        w.get_byte();
        w.next({kvfile::Id::kViewChannels}, "word");
        w.get_word();
      },
      "\x81\x80\x01", 0, 1);
  EXPECT_EQ(r.out,
            "000000   byte               10000001\n"
            "000001   word               b1000000000000001");
}

constexpr kvfile::Flag kAnalFlags[] = {{0x01, "ANAL_ON"}, {0x02, "ANAL_SEQ_CHECK"}};

TEST(FlagsInterp, ListsEveryNameWithBangForClearBits) {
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
    // Six bytes are skipped first, so that the field stands at offset 000006. The value is
    // appended with push_back, which also takes a zero byte.
    std::string input = "123456";
    input.push_back(static_cast<char>(c.value));
    BlockResult r = list_block(
        [](Walk& w) {
          w.skip(6);
          w.flags(w.byte("flags"), kAnalFlags);
        },
        input, 0, 1);
    EXPECT_EQ(r.out, c.expected) << "value " << c.value;
  }
}

// The row with the null name ends the table, so "NEVER" behind it is not listed.
constexpr kvfile::Flag kEndedFlags[] = {{0x0c, "MODE"}, {0x01, "ON"}, {0, nullptr}, {0x02, "NEVER"}};

TEST(FlagsInterp, MultiBitMasksAndEndRows) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.next("f");
        // One bit of a mask is enough: 0x04 & 0x0c is not zero, so MODE counts as set, while 0x01
        // is clear and gives "!ON".
        w.flags(0x04, kEndedFlags);
      },
      {}, 0, 1);
  EXPECT_EQ(r.out, "000000   f" + blanks(36) + "--> MODE,\n" + blanks(50) + "!ON");

  // An empty table writes nothing at all, not even the arrow.
  BlockResult empty = list_block(
      [](Walk& w) {
        w.next("f");
        w.flags(1, {});
      },
      {}, 0, 1);
  EXPECT_EQ(empty.out, "000000   f");
}

// A first line of an interpretation past column 46 goes one blank past it; a marked line after it goes on a
// line of its own at 46, a continued one at 50.
TEST(InterpLines, MarkedAndContinuedLines) {
  BlockResult r = list_block(
      [](Walk& w) {
        // With this id seven bytes stay on one line instead of wrapping after six, which carries
        // the contents past column 46.
        w.next({kvfile::Id::kChannelDelays}, "f");
        w.get_bytes(7);
        w.says("a");
        w.more("b");
        w.says("c\nd");  // a newline in a statement: the text goes on under its first word
      },
      std::string(7, '\x11'), 0, 1);
  EXPECT_EQ(r.out, "000000   f                  11 11 11 11 11 11 11 --> ab\n" + blanks(46) + "--> c\n" +
                       blanks(50) + "d");
}

TEST(ChanInterp, ListsChannelsDescendingAndWrapsBeforeColumn80) {
  const std::string pad = blanks(50);
  BlockResult pods = list_block(
      [](Walk& w) {
        w.next({kvfile::Id::kQualChannels, 5}, "chan 95-80");
        w.get_word();
        w.channel_list(0xffff, 5);
      },
      "\xff\xff", 0, 1);
  EXPECT_EQ(pods.out, "000000   chan 95-80         1111111111111111  --> 95,94,93,92,91,90,89,88,87,\n" +
                          pad + "86,85,84,83,82,81,80");

  // The inner call runs first: it writes the name and the contents, and its value is then
  // interpreted on the same line.
  BlockResult alloc = list_block([](Walk& w) { w.channel_list(w.word("chan_alloc"), 0); }, "\xff\xff", 0, 1);
  EXPECT_EQ(alloc.out, "000000   chan_alloc         ff ff             --> 15,14,13,12,11,10,9,8,7,6,5,\n" +
                           pad + "4,3,2,1,0");

  BlockResult some = list_block(
      [](Walk& w) {
        w.next("c");
        // 0x8421 has bits 15, 10, 5 and 0, and pod 2 adds 32 to each.
        w.channel_list(0x8421, 2);
      },
      {}, 0, 1);
  EXPECT_EQ(some.out, "000000   c" + blanks(36) + "--> 47,42,37,32");

  BlockResult none = list_block(
      [](Walk& w) {
        w.next("c");
        w.channel_list(0, 0);
      },
      {}, 0, 1);
  EXPECT_EQ(none.out, "000000   c" + blanks(36) + "--> None");
}

TEST(SmallInterps, QuotedTextDecimalValueAndByteNumber) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.says_quoted(w.string("name"));
        w.says("%u", w.byte("count"));
        w.byte_number("first");
      },
      std::string("AB\0\x05\xff", 5), 0, 1);
  EXPECT_EQ(r.out,
            "000000   name               41 42 00          --> \"AB\"\n"
            "000003   count              05                --> 5\n"
            "000004   first              ff                --> 255");
  EXPECT_EQ(r.offset, 5u);
}

TEST(EntriesInThrees, LinesNamedAfterTheirFirstEntryOneLevelDown) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.next("table");
        // Four entries of one byte each. Three go on a line, and the line takes the number of its
        // first entry, counted from 1, so the second is entry_4 at offset 3. The level opened for
        // them is closed at the end.
        w.entries(kvfile::Table::kSamples, "entry", 4, 1);
      },
      "\x01\x02\x03\x04", 0, 1);
  EXPECT_EQ(r.out,
            "000000   table\n"
            "000000     entry_1          00000001 00000010 00000011 \n"
            "000003     entry_4          00000100 ");
  EXPECT_EQ(r.depth, 1);

  // Status codes are grouped the same way, but nine blanks follow each entry instead of one.
  BlockResult status = list_block(
      [](Walk& w) {
        w.next("table");
        w.entries(kvfile::Table::kStatusCodes, "status", 4, 1);
      },
      "\x01\x02\x03\x04", 0, 1);
  EXPECT_EQ(status.out, "000000   table\n000000     status_1         00000001" + blanks(9) + "00000010" +
                            blanks(9) + "00000011\n000003     status_4         00000100" + blanks(9));

  // A negative count reads nothing, writes no name and leaves the depth as it was.
  BlockResult none =
      list_block([](Walk& w) { w.entries(kvfile::Table::kSamples, "entry", -1, 1); }, "\x01", 0, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.offset, 0u);
  EXPECT_EQ(none.depth, 1);
}

// A table cut by the end of the file: the whole entries read, the line the end falls in begun.
TEST(EntriesInThrees, ACutTableShowsWhatWasRead) {
  BlockResult r = list_block(
      [](Walk& w) {
        w.next("table");
        // Six entries of two bytes need 12 bytes and there are 7: three whole entries fill the
        // first line, and the end falls in the middle of the fourth.
        w.entries(kvfile::Table::kSamples, "entry", 6, 2);
      },
      "\x01\x02\x03\x04\x05\x06\x07", 0, 1);
  EXPECT_FALSE(r.completed);
  // The second line has its name and the blanks up to column 28. The seventh byte is not shown,
  // because half an entry is not written.
  EXPECT_EQ(r.out,
            "000000   table\n"
            "000000     entry_1          0000000100000010 0000001100000100 0000010100000110 \n"
            "000006     entry_4" +
                blanks(10));
  EXPECT_EQ(r.err, "block.mf : Premature EOF\n");
}

TEST(NameOf, CodesPastTheTableTakeItsLastEntry) {
  constexpr const char* kNames[] = {"ZERO", "ONE", "????"};
  EXPECT_STREQ(kvfile::name_of(kNames, 1), "ONE");
  EXPECT_STREQ(kvfile::name_of(kNames, 2), "????");
  EXPECT_STREQ(kvfile::name_of(kNames, 0xffffffffu), "????");
}

}  // namespace

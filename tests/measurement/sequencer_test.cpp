// The Sequence block of an analyzer block, listed on its own as the analyzer block calls it.
#include <gtest/gtest.h>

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
using kvtest::lines_of;
using kvtest::MeasurementBuilder;

// Lists the Sequence block from the bytes with the name stack as the analyzer block leaves it behind the
// Trace block: "SETTINGS" at depth 0, the analyzer's heading at 1 and "Trace" at 2.
BlockResult list_sequence(const std::string& bytes, int version) {
  return kvtest::list_block([](kvfile::Walk& w) { kvfile::list_sequencer(w, 1); }, bytes, version, 2,
                            "sequence.mf");
}

struct Store {
  unsigned type = 2, words = 0x05, true_false = 0x01, clocks = 0x06, range = 1, range_tf = 0;
};

struct Condition {
  unsigned type = 1, words = 0x81, true_false = 0x80, immediate = 0x09, clocks = 0x0F, range = 0,
           range_tf = 0, timeword = 1, tw7 = 2, tw8 = 3, glitch = 4, edge = 0, times = 0x0010;
  uint64_t timeout = 200;  // counts of 5 ns
  unsigned trigger = 0x0F, target = 1;
};

struct Level {
  Store store;
  unsigned wait = 0x0C;
  Condition if1, if2;
};

struct Sequence {
  Store global;
  Condition restart;
  std::vector<Level> levels{Level{}};
};

void add_store(MeasurementBuilder& b, const Store& s) {
  b.byte(s.type).byte(s.words).byte(s.true_false).byte(s.clocks).byte(s.range).byte(s.range_tf);
}

void add_condition(MeasurementBuilder& b, const Condition& c, int version) {
  b.byte(c.type).byte(c.words).byte(c.true_false).byte(c.immediate).byte(c.clocks).byte(c.range);
  b.byte(c.range_tf).byte(c.timeword).byte(c.tw7).byte(c.tw8).byte(c.glitch).byte(c.edge).word(c.times);
  if (version <= 2) {
    b.stamp8_count(c.timeout);
  } else {
    b.stamp_var(c.timeout);
  }
  b.byte(c.trigger).byte(c.target);
}

std::string bytes_of(const Sequence& s, int version) {
  MeasurementBuilder b;
  if (version <= 3) b.byte(static_cast<unsigned>(s.levels.size()));
  add_store(b, s.global);
  add_condition(b, s.restart, version);
  if (version == 4) b.byte(static_cast<unsigned>(s.levels.size()));
  for (const Level& level : s.levels) {
    add_store(b, level.store);
    b.byte(level.wait);
    add_condition(b, level.if1, version);
    add_condition(b, level.if2, version);
  }
  return b.bytes();
}

TEST(Sequencer, ListsAVersion4BlockAtItsColumns) {
  Sequence s;
  s.levels[0].if2.target = 8;
  s.levels[0].if2.trigger = 0x00;
  s.levels[0].if2.timeout = 0;
  std::string bytes = bytes_of(s, 4);
  BlockResult r = list_sequence(bytes, 4);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000     Sequence\n"
            "000000       global store\n"
            "000000         type         02                --> SELECTIVE\n"
            "000001         wrd on/off   05                --> W1 W3 \n"
            "000002         wrd T/F      01                --> T1 F3 \n"
            "000003         clk on/off   06                --> clock_2, clock_3\n"
            "000004         rng on/off   01                --> RNG\n"
            "000005         rng T/F      00                --> FALSE\n"
            "000006       restart\n"
            "000006         type         01                --> TIMING\n"
            "000007         wrd on/off   81                --> W1 W8 \n"
            "000008         wrd T/F      80                --> F1 T8 \n"
            "000009         imm on/off   09                --> I12 I78 \n"
            "00000a         clk on/off   0f                --> clock_1, clock_2, clock_3,\n"
            "                                                  clock_4\n"
            "00000b         rng on/off   00                --> OFF\n"
            "00000c         rng T/F      00                --> OFF\n"
            "00000d         time on/off  01                --> TIMEWORD\n"
            "00000e         tw7_timing   02                --> LESS_THAN_OR_EQUAL\n"
            "00000f         tw8_timing   03                --> GREATER_THAN\n"
            "000010         glitch       04                --> FOLLOW_TW7_OR_TW8\n"
            "000011         edge         00                --> OFF\n"
            "000012         times        00 10             --> 16\n"
            "000014         timeout      10 c8             --> 1 us\n"
            "000016         trigger      0f                --> STOP_STATE, STOP_TIMING,\n"
            "                                                  TRIG_OTHER_ANAL, TRIG_BNC\n"
            "000017         goto         01                --> Goto L2\n"
            "000018       #_levels       01                --> 1\n"
            "000019       store_level_1\n"
            "000019         type         02                --> SELECTIVE\n"
            "00001a         wrd on/off   05                --> W1 W3 \n"
            "00001b         wrd T/F      01                --> T1 F3 \n"
            "00001c         clk on/off   06                --> clock_2, clock_3\n"
            "00001d         rng on/off   01                --> RNG\n"
            "00001e         rng T/F      00                --> FALSE\n"
            "00001f       wait_level_1   0c                --> OTHER_ANAL, BNC\n"
            "000020       if1_level_1\n"
            "000020         type         01                --> TIMING\n"
            "000021         wrd on/off   81                --> W1 W8 \n"
            "000022         wrd T/F      80                --> F1 T8 \n"
            "000023         imm on/off   09                --> I12 I78 \n"
            "000024         clk on/off   0f                --> clock_1, clock_2, clock_3,\n"
            "                                                  clock_4\n"
            "000025         rng on/off   00                --> OFF\n"
            "000026         rng T/F      00                --> OFF\n"
            "000027         time on/off  01                --> TIMEWORD\n"
            "000028         tw7_timing   02                --> LESS_THAN_OR_EQUAL\n"
            "000029         tw8_timing   03                --> GREATER_THAN\n"
            "00002a         glitch       04                --> FOLLOW_TW7_OR_TW8\n"
            "00002b         edge         00                --> OFF\n"
            "00002c         times        00 10             --> 16\n"
            "00002e         timeout      10 c8             --> 1 us\n"
            "000030         trigger      0f                --> STOP_STATE, STOP_TIMING,\n"
            "                                                  TRIG_OTHER_ANAL, TRIG_BNC\n"
            "000031         goto         01                --> Goto L2\n"
            "000032       if2_level_1\n"
            "000032         type         01                --> TIMING\n"
            "000033         wrd on/off   81                --> W1 W8 \n"
            "000034         wrd T/F      80                --> F1 T8 \n"
            "000035         imm on/off   09                --> I12 I78 \n"
            "000036         clk on/off   0f                --> clock_1, clock_2, clock_3,\n"
            "                                                  clock_4\n"
            "000037         rng on/off   00                --> OFF\n"
            "000038         rng T/F      00                --> OFF\n"
            "000039         time on/off  01                --> TIMEWORD\n"
            "00003a         tw7_timing   02                --> LESS_THAN_OR_EQUAL\n"
            "00003b         tw8_timing   03                --> GREATER_THAN\n"
            "00003c         glitch       04                --> FOLLOW_TW7_OR_TW8\n"
            "00003d         edge         00                --> OFF\n"
            "00003e         times        00 10             --> 16\n"
            "000040         timeout      00                --> 0\n"
            "000041         trigger      00                --> OFF\n"
            "000042         goto         08                --> Stop");
  EXPECT_EQ(r.offset, bytes.size());
  EXPECT_EQ(r.depth, 2);
}

// Versions 0 to 3 hold the level count ahead of the global store, in place of the heading; version 4
// behind the restart condition, as its sibling. Every version reads its levels to the last byte.
TEST(Sequencer, LevelCountStandsByVersion) {
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    for (size_t count : {0u, 2u}) {
      Sequence s;
      s.levels.resize(count);
      std::string bytes = bytes_of(s, version);
      BlockResult r = list_sequence(bytes, version);
      ASSERT_TRUE(r.completed) << r.err;
      EXPECT_EQ(r.offset, bytes.size());
      EXPECT_EQ(r.depth, 2);
      std::vector<std::string> lines = lines_of(r.out);
      std::string n = std::to_string(count);
      if (version <= 3) {
        EXPECT_EQ(lines[1], "000000     #_levels         0" + n + "                --> " + n);
        EXPECT_EQ(lines[2], "000001       global store");
      } else {
        EXPECT_EQ(lines[1], "000000       global store");
        // behind the 6 bytes of the global store and the 18 of the restart condition
        EXPECT_EQ(lines[27], "000018       #_levels       0" + n + "                --> " + n);
      }
      EXPECT_EQ(r.out.find("store_level_1") != std::string::npos, count > 0);
      EXPECT_EQ(r.out.find("if2_level_2\n") != std::string::npos, count == 2);
      EXPECT_EQ(r.out.find("level_3"), std::string::npos);
    }
  }
}

TEST(Sequencer, BitListsAndCodes) {
  struct Case {
    std::function<void(Sequence&)> set;
    const char* field;
    int nth;
    std::string expected;
  };
  const std::string next_line = "\n" + std::string(50, ' ');
  const Case cases[] = {
      {[](Sequence& s) { s.global.words = 0x05; }, "wrd on/off", 0, "W1 W3 "},
      {[](Sequence& s) { s.global.words = 0xFF; }, "wrd on/off", 0, "W1 W2 W3 W4 W5 W6 W7 W8 "},
      {[](Sequence& s) { s.global.words = 0; }, "wrd on/off", 0, "OFF"},
      {[](Sequence& s) { s.global.true_false = 0x01; }, "wrd T/F", 0, "T1 F3 "},
      {[](Sequence& s) { s.global.true_false = 0xFA; }, "wrd T/F", 0, "F1 F3 "},
      {[](Sequence& s) { s.global.words = 0, s.global.true_false = 0xFF; }, "wrd T/F", 0, "OFF"},
      {[](Sequence& s) { s.restart.words = 0x40, s.restart.true_false = 0x40; }, "wrd T/F", 1, "T7 "},
      {[](Sequence& s) { s.restart.immediate = 0x09; }, "imm on/off", 0, "I12 I78 "},
      {[](Sequence& s) { s.restart.immediate = 0xF6; }, "imm on/off", 0, "I34 I56 "},
      {[](Sequence& s) { s.restart.immediate = 0xF0; }, "imm on/off", 0, ""},
      {[](Sequence& s) { s.restart.immediate = 0; }, "imm on/off", 0, "OFF"},
      {[](Sequence& s) { s.global.clocks = 0x0F; }, "clk on/off", 0,
       "clock_1, clock_2, clock_3," + next_line + "clock_4"},
      {[](Sequence& s) { s.global.clocks = 0x06; }, "clk on/off", 0, "clock_2, clock_3"},
      {[](Sequence& s) { s.global.clocks = 0x08; }, "clk on/off", 0, "clock_4"},
      {[](Sequence& s) { s.global.clocks = 0x10; }, "clk on/off", 0, ""},
      {[](Sequence& s) { s.global.clocks = 0x11; }, "clk on/off", 0, "clock_1, "},
      {[](Sequence& s) { s.global.clocks = 0x1F; }, "clk on/off", 0,
       "clock_1, clock_2, clock_3," + next_line + "clock_4, "},
      {[](Sequence& s) { s.global.clocks = 0x87; }, "clk on/off", 0,
       "clock_1, clock_2, clock_3," + next_line},
      {[](Sequence& s) { s.global.clocks = 0; }, "clk on/off", 0, "OFF"},
      {[](Sequence& s) { s.restart.trigger = 0x0F; }, "trigger", 0,
       "STOP_STATE, STOP_TIMING," + next_line + "TRIG_OTHER_ANAL, TRIG_BNC"},
      {[](Sequence& s) { s.restart.trigger = 0x05; }, "trigger", 0, "STOP_STATE, TRIG_OTHER_ANAL"},
      {[](Sequence& s) { s.restart.trigger = 0x10; }, "trigger", 0, "????"},
      {[](Sequence& s) { s.restart.trigger = 0xF8; }, "trigger", 0,
       "TRIG_BNC, ????," + next_line + "????, ????," + next_line + "????"},
      {[](Sequence& s) { s.restart.trigger = 0; }, "trigger", 0, "OFF"},
      {[](Sequence& s) { s.global.range = 0, s.global.range_tf = 0; }, "rng T/F", 0, "OFF"},
      {[](Sequence& s) { s.global.range = 0, s.global.range_tf = 0; }, "rng on/off", 0, "OFF"},
      {[](Sequence& s) { s.global.range = 1, s.global.range_tf = 0; }, "rng T/F", 0, "FALSE"},
      {[](Sequence& s) { s.global.range = 0x80, s.global.range_tf = 2; }, "rng T/F", 0, "TRUE"},
      {[](Sequence& s) { s.global.range = 0, s.global.range_tf = 1; }, "rng T/F", 0, "TRUE"},
      {[](Sequence& s) { s.restart.range = 1, s.restart.range_tf = 0; }, "rng T/F", 1, "FALSE"},
      {[](Sequence& s) { s.global.type = 3; }, "type", 0, "PER_LEVEL"},
      {[](Sequence& s) { s.global.type = 4; }, "type", 0, "????"},
      {[](Sequence& s) { s.restart.type = 2; }, "type", 1, "TIMEOUT"},
      {[](Sequence& s) { s.restart.type = 3; }, "type", 1, "????"},
      {[](Sequence& s) { s.restart.timeword = 0; }, "time on/off", 0, "OFF"},
      {[](Sequence& s) { s.restart.tw7 = 4; }, "tw7_timing", 0, "????"},
      {[](Sequence& s) { s.restart.tw8 = 1; }, "tw8_timing", 0, "ON"},
      {[](Sequence& s) { s.restart.glitch = 5; }, "glitch", 0, "????"},
      {[](Sequence& s) { s.restart.edge = 2; }, "edge", 0, "FOLLOW_TW7"},
      {[](Sequence& s) { s.restart.times = 0xFFFF; }, "times", 0, "-1"},
      {[](Sequence& s) { s.restart.target = 0; }, "goto", 0, "Goto L1"},
      {[](Sequence& s) { s.restart.target = 7; }, "goto", 0, "Goto L8"},
      {[](Sequence& s) { s.restart.target = 8; }, "goto", 0, "Stop"},
      {[](Sequence& s) { s.restart.target = 9; }, "goto", 0, "undefined"},
      {[](Sequence& s) { s.restart.target = 10; }, "goto", 0, "Goto L11"},
      {[](Sequence& s) { s.restart.target = 255; }, "goto", 0, "Goto L256"},
      {[](Sequence& s) { s.levels[0].wait = 0x0C; }, "wait_level_1", 0, "OTHER_ANAL, BNC"},
      {[](Sequence& s) { s.levels[0].wait = 0x08; }, "wait_level_1", 0, "BNC"},
      {[](Sequence& s) { s.levels[0].wait = 0xF4; }, "wait_level_1", 0, "OTHER_ANAL"},
      {[](Sequence& s) { s.levels[0].wait = 0x01; }, "wait_level_1", 0, ""},
      {[](Sequence& s) { s.levels[0].wait = 0; }, "wait_level_1", 0, "OFF"},
  };
  for (const Case& c : cases) {
    Sequence s;
    c.set(s);
    BlockResult r = list_sequence(bytes_of(s, 3), 3);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(interp_of(r.out, c.field, c.nth), "--> " + c.expected) << c.field << " " << c.nth;
  }
}

// The level count is a byte: 255 levels are read to the last byte, and a block cut anywhere ends the
// listing with the premature-end message.
TEST(Sequencer, ReadsEveryLevelAndStopsAtTheEndOfInput) {
  Sequence s;
  s.levels.resize(255);
  std::string bytes = bytes_of(s, 4);
  BlockResult whole = list_sequence(bytes, 4);
  ASSERT_TRUE(whole.completed) << whole.err;
  EXPECT_EQ(whole.offset, bytes.size());
  EXPECT_NE(whole.out.find("if2_level_255\n"), std::string::npos);

  for (int version : {2, 4}) {
    std::string one_level = bytes_of(Sequence{}, version);
    for (size_t n = 0; n < one_level.size(); ++n) {
      BlockResult r = list_sequence(one_level.substr(0, n), version);
      ASSERT_FALSE(r.completed) << n;
      ASSERT_EQ(r.err, "sequence.mf : Premature EOF\n") << n;
      ASSERT_EQ(r.offset, n);
    }
  }
}

}  // namespace

// The trigger-words and range blocks of an analyzer block, listed on their own as the analyzer block calls
// them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::BlockResult;
using kvtest::interp_of;
using kvtest::lines_of;
using kvtest::MeasurementBuilder;
using kvtest::name_at;

// Lists both blocks from the bytes with the name stack as the analyzer block leaves it behind the
// sequencer: "SETTINGS" at depth 0, the analyzer's heading at 1 and "Sequence" at 2.
BlockResult list_words(const std::string& bytes, int version) {
  return kvtest::list_block([](kvfile::Walk& w) { kvfile::list_trigger_words(w, 0); }, bytes, version, 2,
                            "words.mf");
}

// The names of the listing's lines but the channel rows, each indented by its depth.
std::string outline(const std::string& listing) {
  std::string text;
  for (const std::string& line : lines_of(listing)) {
    std::string name = name_at(line);
    if (name.starts_with("chan ")) continue;
    text += std::string(line.find_first_not_of(' ', 6) - 7, ' ') + name + "\n";
  }
  return text;
}

using Rows = std::array<unsigned, 12>;

struct StateWord {
  unsigned clock = 0, mode = 1, filter_time = 50;  // mode and filter_time: sw7 and sw8 only
  Rows rows{};
};

struct Words {
  Rows edge{0xE400}, glitch{0x4000};
  std::array<StateWord, 8> state{};
  StateWord timeword{};
  unsigned clock_index = 0xFF, cur_tlabel = 0;  // cur_tlabel: versions 2-4
  Rows lower{0x5555}, upper{0xAAAA};
};

void add_rows(MeasurementBuilder& b, const Rows& rows) {
  for (unsigned word : rows) b.word(word);
}

std::string bytes_of(const Words& w, int version) {
  MeasurementBuilder b;
  add_rows(b, w.edge);
  add_rows(b, w.glitch);
  for (size_t n = 0; n < w.state.size(); ++n) {
    b.byte(w.state[n].clock);
    if (n >= 6) b.byte(w.state[n].mode).word(w.state[n].filter_time);
    add_rows(b, w.state[n].rows);
  }
  b.byte(w.timeword.clock);
  add_rows(b, w.timeword.rows);
  b.byte(w.clock_index);
  if (version <= 1) {
    add_rows(b, w.upper);
    add_rows(b, w.lower);
  } else {
    b.byte(w.cur_tlabel);
    add_rows(b, w.lower);
    add_rows(b, w.upper);
  }
  return b.bytes();
}

// From the eighth state word to the end of the range, reviewed once line by line; version 2 stores the
// lower bound first, behind the last time label.
TEST(TriggerWords, ListsTheFilterWordsTimewordAndRangeAtTheirColumns) {
  Words w;
  w.state[7] = {3, 0, 51, {0x9000, 0x0001}};
  w.timeword = {4, 0, 0, {0xFFFF}};
  w.cur_tlabel = 0xFF;
  std::string bytes = bytes_of(w, 2);
  BlockResult r = list_words(bytes, 2);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.offset, bytes.size());
  EXPECT_EQ(r.depth, 2);
  std::string from_sw8 = r.out.substr(r.out.rfind('\n', r.out.find(" sw8\n")) + 1);
  EXPECT_EQ(from_sw8,
            "0000e2       sw8\n"
            "0000e2         clk_index    03                --> clock_4\n"
            "0000e3         mode         00                --> state_word\n"
            "0000e4         filter_time  00 33             --> 1.02 us\n"
            "0000e6         chan  0- 7   90 00             --> 1 0 X X X X X X\n"
            "0000e8         chan  8-15   00 01             --> X X X X X X X 0\n"
            "0000ea         chan 16-23   00 00             --> X X X X X X X X\n"
            "0000ec         chan 24-31   00 00             --> X X X X X X X X\n"
            "0000ee         chan 32-39   00 00             --> X X X X X X X X\n"
            "0000f0         chan 40-47   00 00             --> X X X X X X X X\n"
            "0000f2         chan 48-55   00 00             --> X X X X X X X X\n"
            "0000f4         chan 56-63   00 00             --> X X X X X X X X\n"
            "0000f6         chan 64-71   00 00             --> X X X X X X X X\n"
            "0000f8         chan 72-79   00 00             --> X X X X X X X X\n"
            "0000fa         chan 80-87   00 00             --> X X X X X X X X\n"
            "0000fc         chan 88-95   00 00             --> X X X X X X X X\n"
            "0000fe       timeword\n"
            "0000fe         clk_index    04                --> ????\n"
            "0000ff         chan  0- 7   ff ff             --> ? ? ? ? ? ? ? ?\n"
            "000101         chan  8-15   00 00             --> X X X X X X X X\n"
            "000103         chan 16-23   00 00             --> X X X X X X X X\n"
            "000105         chan 24-31   00 00             --> X X X X X X X X\n"
            "000107         chan 32-39   00 00             --> X X X X X X X X\n"
            "000109         chan 40-47   00 00             --> X X X X X X X X\n"
            "00010b         chan 48-55   00 00             --> X X X X X X X X\n"
            "00010d         chan 56-63   00 00             --> X X X X X X X X\n"
            "00010f         chan 64-71   00 00             --> X X X X X X X X\n"
            "000111         chan 72-79   00 00             --> X X X X X X X X\n"
            "000113         chan 80-87   00 00             --> X X X X X X X X\n"
            "000115         chan 88-95   00 00             --> X X X X X X X X\n"
            "000117     range\n"
            "000117       clock_index    ff                --> No clock assigned\n"
            "000118       cur_tlabel     ff                --> No last tlabel\n"
            "000119       user_LB\n"
            "000119         chan  0- 7   55 55             --> 0 0 0 0 0 0 0 0\n"
            "00011b         chan  8-15   00 00             --> X X X X X X X X\n"
            "00011d         chan 16-23   00 00             --> X X X X X X X X\n"
            "00011f         chan 24-31   00 00             --> X X X X X X X X\n"
            "000121         chan 32-39   00 00             --> X X X X X X X X\n"
            "000123         chan 40-47   00 00             --> X X X X X X X X\n"
            "000125         chan 48-55   00 00             --> X X X X X X X X\n"
            "000127         chan 56-63   00 00             --> X X X X X X X X\n"
            "000129         chan 64-71   00 00             --> X X X X X X X X\n"
            "00012b         chan 72-79   00 00             --> X X X X X X X X\n"
            "00012d         chan 80-87   00 00             --> X X X X X X X X\n"
            "00012f         chan 88-95   00 00             --> X X X X X X X X\n"
            "000131       user_UB\n"
            "000131         chan  0- 7   aa aa             --> 1 1 1 1 1 1 1 1\n"
            "000133         chan  8-15   00 00             --> X X X X X X X X\n"
            "000135         chan 16-23   00 00             --> X X X X X X X X\n"
            "000137         chan 24-31   00 00             --> X X X X X X X X\n"
            "000139         chan 32-39   00 00             --> X X X X X X X X\n"
            "00013b         chan 40-47   00 00             --> X X X X X X X X\n"
            "00013d         chan 48-55   00 00             --> X X X X X X X X\n"
            "00013f         chan 56-63   00 00             --> X X X X X X X X\n"
            "000141         chan 64-71   00 00             --> X X X X X X X X\n"
            "000143         chan 72-79   00 00             --> X X X X X X X X\n"
            "000145         chan 80-87   00 00             --> X X X X X X X X\n"
            "000147         chan 88-95   00 00             --> X X X X X X X X");
}

// Every version reads both blocks to their last byte; the bounds change places in version 2.
TEST(TriggerWords, BlocksByVersion) {
  std::string words_outline =
      "    trigger_words\n"
      "      Edge\n"
      "      Glitch\n";
  for (int n = 1; n <= 6; ++n) words_outline += "      sw" + std::to_string(n) + "\n        clk_index\n";
  for (int n = 7; n <= 8; ++n) {
    words_outline +=
        "      sw" + std::to_string(n) + "\n        clk_index\n        mode\n        filter_time\n";
  }
  words_outline += "      timeword\n        clk_index\n    range\n      clock_index\n";
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    std::string bytes = bytes_of(Words{}, version);
    BlockResult r = list_words(bytes, version);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.offset, bytes.size());
    EXPECT_EQ(r.depth, 2);
    EXPECT_EQ(outline(r.out),
              words_outline + (version <= 1 ? "      user_UB\n      user_LB\n"
                                            : "      cur_tlabel\n      user_LB\n      user_UB\n"));
    const char* upper = "--> 1 1 1 1 1 1 1 1";
    const char* lower = "--> 0 0 0 0 0 0 0 0";
    EXPECT_EQ(interp_of(r.out, "chan  0- 7", 11), version <= 1 ? upper : lower);
    EXPECT_EQ(interp_of(r.out, "chan  0- 7", 12), version <= 1 ? lower : upper);
  }
}

// Each row's eight codes, from bits 15-14 down to bits 1-0, by the pattern's code table; the nth row
// "chan 88-95" counts the patterns in file order: Edge, Glitch, sw1 ... sw8, timeword, the two bounds.
TEST(TriggerWords, ChannelCodesByPattern) {
  struct Case {
    std::function<void(Words&, unsigned)> set;
    int nth;
    unsigned word;
    const char* expected;
  };
  auto edge = [](Words& w, unsigned word) { w.edge[11] = word; };
  auto glitch = [](Words& w, unsigned word) { w.glitch[11] = word; };
  auto sw1 = [](Words& w, unsigned word) { w.state[0].rows[11] = word; };
  auto sw8 = [](Words& w, unsigned word) { w.state[7].rows[11] = word; };
  auto timeword = [](Words& w, unsigned word) { w.timeword.rows[11] = word; };
  auto upper = [](Words& w, unsigned word) { w.upper[11] = word; };
  const Case cases[] = {
      {edge, 0, 0xE400, "A F R . . . . ."},   {edge, 0, 0x1B1B, ". R F A . R F A"},
      {glitch, 1, 0x4000, "| . . . . . . ."}, {glitch, 1, 0x1B1B, ". | ? ? . | ? ?"},
      {sw1, 2, 0x0000, "X X X X X X X X"},    {sw1, 2, 0x9000, "1 0 X X X X X X"},
      {sw8, 9, 0x1B1B, "X 0 1 ? X 0 1 ?"},    {timeword, 10, 0x0003, "X X X X X X X ?"},
      {upper, 12, 0xC001, "? X X X X X X 0"},
  };
  for (const Case& c : cases) {
    Words w;
    c.set(w, c.word);
    BlockResult r = list_words(bytes_of(w, 3), 3);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(interp_of(r.out, "chan 88-95", c.nth), std::string("--> ") + c.expected) << c.nth;
  }
}

TEST(TriggerWords, ClockReferencesModesAndLastTimeLabel) {
  struct Case {
    std::function<void(Words&)> set;
    const char* field;
    int nth;
    const char* expected;
  };
  const Case cases[] = {
      {[](Words& w) { w.state[0].clock = 0xFF; }, "clk_index", 0, "No clock assigned"},
      {[](Words& w) { w.state[0].clock = 3; }, "clk_index", 0, "clock_4"},
      {[](Words& w) { w.state[0].clock = 4; }, "clk_index", 0, "????"},
      {[](Words& w) { w.state[0].clock = 254; }, "clk_index", 0, "????"},
      {[](Words& w) { w.timeword.clock = 0; }, "clk_index", 8, "clock_1"},
      {[](Words& w) { w.clock_index = 2; }, "clock_index", 0, "clock_3"},
      {[](Words& w) { w.clock_index = 0xFF; }, "clock_index", 0, "No clock assigned"},
      {[](Words& w) { w.state[6].mode = 1; }, "mode", 0, "filter_word"},
      {[](Words& w) { w.state[6].mode = 0; }, "mode", 0, "state_word"},
      {[](Words& w) { w.state[7].mode = 2; }, "mode", 1, "state_word"},
      {[](Words& w) { w.cur_tlabel = 0xFF; }, "cur_tlabel", 0, "No last tlabel"},
      {[](Words& w) { w.cur_tlabel = 0; }, "cur_tlabel", 0, "tlabel_1"},
      {[](Words& w) { w.cur_tlabel = 254; }, "cur_tlabel", 0, "tlabel_255"},
  };
  for (const Case& c : cases) {
    Words w;
    c.set(w);
    BlockResult r = list_words(bytes_of(w, 4), 4);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(interp_of(r.out, c.field, c.nth), std::string("--> ") + c.expected) << c.field << " " << c.nth;
  }
}

// The word counts 20 ns units: 1 to 3 integer digits and a unit, the fraction without trailing zeros,
// nothing rounded.
TEST(TriggerWords, FilterTimeTexts) {
  struct Case {
    unsigned word;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0 ns"},     {1, "20 ns"},          {5, "100 ns"},        {49, "980 ns"},
      {50, "1 us"},    {51, "1.02 us"},       {500, "10 us"},       {32768, "655.36 us"},
      {50000, "1 ms"}, {50001, "1.00002 ms"}, {65535, "1.3107 ms"},
  };
  for (const Case& c : cases) {
    Words w;
    w.state[6].filter_time = c.word;
    w.state[7].filter_time = c.word;
    BlockResult r = list_words(bytes_of(w, 1), 1);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(interp_of(r.out, "filter_time", 0), std::string("--> ") + c.expected) << c.word;
    EXPECT_EQ(interp_of(r.out, "filter_time", 1), std::string("--> ") + c.expected) << c.word;
  }
}

// Both blocks cut anywhere end the listing with the premature-end message.
TEST(TriggerWords, CutBlockEndsWithPrematureEof) {
  for (int version : {1, 2}) {
    std::string bytes = bytes_of(Words{}, version);
    for (size_t n = 0; n < bytes.size(); ++n) {
      BlockResult r = list_words(bytes.substr(0, n), version);
      ASSERT_FALSE(r.completed) << n;
      ASSERT_EQ(r.err, "words.mf : Premature EOF\n") << n;
      ASSERT_EQ(r.offset, n);
    }
  }
}

}  // namespace

// The printer definition: reset and defaults, parameters, the set-ups, and the open, mode and close of the
// printer.
#include "kvfile/printer/printer_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kvfile/printer/token_language.h"
#include "tests/printer/print_support.h"

namespace {

using namespace kvfile;

// Each test gets a fresh job. The two streams are declared before job_ because its initialiser
// uses them.
class PrinterTable : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  PrintJob job_{out_, err_};
};

TEST_F(PrinterTable, ResetEmptiesTheDefinition) {
  // Filled first, so that the empty state checked below is the work of the reset.
  PrinterDefaults(job_);
  PrinterReset(job_);
  for (int slot = 0; slot < kSlots; ++slot) EXPECT_FALSE(PrinterComHasToken(job_, slot));
  EXPECT_TRUE(job_.def.pool.empty());
  for (int n = 0; n < kParams; ++n) EXPECT_EQ(printer_param(job_, n), 0);
  for (uint8_t f : job_.def.flags) EXPECT_EQ(f, 0xFF);
}

TEST_F(PrinterTable, ParametersTakeOnlyTheirValues) {
  struct Case {
    int number;
    long value;
    int result;
  };
  // A number outside the table gives -1 and a value outside the parameter's range -4. Parameter 0,
  // for example, refuses 0 and 9 but takes 1 and 8.
  const Case cases[] = {
      {12, 0, -1},  {-1, 0, -1}, {0, 0, -4}, {0, 9, -4},    {0, 1, 0},      {0, 8, 0},  {1, 256, -4},
      {1, 255, 0},  {2, -1, -4}, {3, 0, -4}, {3, 255, 0},   {10, 3, -4},    {10, 2, 0}, {11, 0, -4},
      {11, 65, -4}, {11, 64, 0}, {6, -5, 0}, {8, 32767, 0}, {7, 32768, -4}, {9, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " = " + std::to_string(c.value));
    // Starts every case from the defaults, so that no value set by an earlier case can pass for
    // this one's.
    PrinterDefaults(job_);
    EXPECT_EQ(PrinterSetParam(job_, c.number, c.value), c.result);
    if (c.result == 0) {
      EXPECT_EQ(printer_param(job_, c.number), c.value);
    }
  }
}

TEST_F(PrinterTable, ThePostscriptProloguesHave138And144Tokens) {
  for (const auto& [medium, count] :
       {std::pair{"Postscript_75dpi", 138L}, std::pair{"Postscript_150dpi", 144L}}) {
    // Both set-ups run on the same job with no reset between them, so the second count also shows
    // that slot 2 is replaced, not appended to.
    find_medium(medium)->set_up(job_);
    EXPECT_EQ(job_.def.slots[2].count, count) << medium;
  }
}

TEST_F(PrinterTable, HalcyonK7IsTheLaserJet) {
  find_medium("HPLaserJetII")->set_up(job_);
  // A copy, because the reset and the second set-up overwrite job_.def.
  const PrinterDefinition laserjet = job_.def;
  PrinterReset(job_);
  find_medium("HalcyonK7")->set_up(job_);
  EXPECT_EQ(job_.def.pool, laserjet.pool);
  EXPECT_EQ(job_.def.params, laserjet.params);
  EXPECT_EQ(job_.def.flags, laserjet.flags);
}

TEST_F(PrinterTable, MediaAreFoundByTheirExactNames) {
  // Fatal on a mismatch, since the lines below index up to entry 12.
  ASSERT_EQ(media().size(), 13u);
  EXPECT_STREQ(media()[0].name, "Citoh1550");
  EXPECT_STREQ(media()[12].name, "Screen");
  // Screen is found but has no set-up function, so a caller must test the pointer before calling
  // it.
  EXPECT_EQ(find_medium("Screen")->set_up, nullptr);
  EXPECT_EQ(find_medium("hplaserjetii"), nullptr);
  EXPECT_EQ(find_medium("HPLaserJetII "), nullptr);
  EXPECT_EQ(find_medium(""), nullptr);
}

// Slot 2 once when graphics mode starts, slot 3 and then slot 1 at close.
TEST_F(PrinterTable, GraphicsModeIsEnteredOnceAndLeftAtClose) {
  PrinterDefaults(job_);
  // Each slot prints its own digit, so the output spells the order of sending: 0 at open, 2 on
  // entering graphics, then 3 and 1 at close.
  for (int slot : {0, 1, 2, 3}) PrinterSetCom(job_, slot, token_string({static_cast<Token>('0' + slot)}));
  ASSERT_EQ(PrinterOpen(job_), 0);
  ASSERT_EQ(PrinterSetMode(job_, PrinterMode::kGraphics), 0);
  // Succeeds again but sends nothing, or the output would hold a second 2.
  ASSERT_EQ(PrinterSetMode(job_, PrinterMode::kGraphics), 0);
  ASSERT_EQ(PrinterClose(job_), 0);
  EXPECT_EQ(out_.str(), "0231");
  EXPECT_FALSE(job_.open);

  // The second session never enters graphics, so neither 2 nor 3 may appear: the mode of the first
  // must not outlast its close.
  out_.str("");
  ASSERT_EQ(PrinterOpen(job_), 0);
  ASSERT_EQ(PrinterClose(job_), 0);
  EXPECT_EQ(out_.str(), "01");
}

TEST_F(PrinterTable, OpenAndCloseFailWithTheirSlots) {
  PrinterDefaults(job_);
  PrinterReset(job_);  // no strings at all
  EXPECT_EQ(PrinterOpen(job_), -1);
  EXPECT_FALSE(job_.open);
  EXPECT_EQ(err_.str(), "PrinterSendCommand : ! PrinterComHasToken\nPrinterOpen () 2 failed\n");

  PrinterDefaults(job_);
  ASSERT_EQ(PrinterOpen(job_), 0);
  ASSERT_EQ(PrinterSetMode(job_, PrinterMode::kGraphics), 0);
  // Replaced only once graphics mode is on, so the bad string is first met at close.
  ASSERT_EQ(PrinterSetCom(job_, 3, token_string({DEC, ADD, "A", "B"})), 0);  // leaving graphics fails
  err_.str("");
  EXPECT_EQ(PrinterClose(job_), -1);
  // out_ is not cleared in this test, so no step since its start has written a byte.
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "PrinterSendTokenString : ! PrinterGetOperand 1\n");
  // After a failed close the mode stays as it was, although the job no longer counts as open.
  EXPECT_EQ(job_.mode, PrinterMode::kGraphics);
  EXPECT_FALSE(job_.open);
}

}  // namespace

// The printer definition: reset and defaults, parameters, the set-ups, and the open, mode and close of the
// printer.
#include "kvfile/printer/printer_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kvfile/printer/token_language.h"
#include "tests/printer/print_support.h"

namespace {

using namespace rfprint;

class PrinterTable : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  kvfile::PrintJob job_{out_, err_};
};

TEST_F(PrinterTable, ResetEmptiesTheDefinition) {
  kvfile::PrinterDefaults(job_);
  kvfile::PrinterReset(job_);
  for (int slot = 0; slot < kvfile::kSlots; ++slot) EXPECT_FALSE(kvfile::PrinterComHasToken(job_, slot));
  EXPECT_TRUE(job_.def.pool.empty());
  for (int n = 0; n < kvfile::kParams; ++n) EXPECT_EQ(kvfile::printer_param(job_, n), 0);
  for (uint8_t f : job_.def.flags) EXPECT_EQ(f, 0xFF);
}

TEST_F(PrinterTable, ParametersTakeOnlyTheirValues) {
  struct Case {
    int number;
    long value;
    int result;
  };
  const Case cases[] = {
      {12, 0, -1},  {-1, 0, -1}, {0, 0, -4}, {0, 9, -4},    {0, 1, 0},      {0, 8, 0},  {1, 256, -4},
      {1, 255, 0},  {2, -1, -4}, {3, 0, -4}, {3, 255, 0},   {10, 3, -4},    {10, 2, 0}, {11, 0, -4},
      {11, 65, -4}, {11, 64, 0}, {6, -5, 0}, {8, 32767, 0}, {7, 32768, -4}, {9, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " = " + std::to_string(c.value));
    kvfile::PrinterDefaults(job_);
    EXPECT_EQ(kvfile::PrinterSetParam(job_, c.number, c.value), c.result);
    if (c.result == 0) {
      EXPECT_EQ(kvfile::printer_param(job_, c.number), c.value);
    }
  }
}

TEST_F(PrinterTable, ThePostscriptProloguesHave138And144Tokens) {
  for (const auto& [medium, count] :
       {std::pair{"Postscript_75dpi", 138L}, std::pair{"Postscript_150dpi", 144L}}) {
    kvfile::find_medium(medium)->set_up(job_);
    EXPECT_EQ(job_.def.slots[2].count, count) << medium;
  }
}

TEST_F(PrinterTable, HalcyonK7IsTheLaserJet) {
  kvfile::find_medium("HPLaserJetII")->set_up(job_);
  const kvfile::PrinterDefinition laserjet = job_.def;
  kvfile::PrinterReset(job_);
  kvfile::find_medium("HalcyonK7")->set_up(job_);
  EXPECT_EQ(job_.def.pool, laserjet.pool);
  EXPECT_EQ(job_.def.params, laserjet.params);
  EXPECT_EQ(job_.def.flags, laserjet.flags);
}

TEST_F(PrinterTable, MediaAreFoundByTheirExactNames) {
  ASSERT_EQ(kvfile::media().size(), 13u);
  EXPECT_STREQ(kvfile::media()[0].name, "Citoh1550");
  EXPECT_STREQ(kvfile::media()[12].name, "Screen");
  EXPECT_EQ(kvfile::find_medium("Screen")->set_up, nullptr);
  EXPECT_EQ(kvfile::find_medium("hplaserjetii"), nullptr);
  EXPECT_EQ(kvfile::find_medium("HPLaserJetII "), nullptr);
  EXPECT_EQ(kvfile::find_medium(""), nullptr);
}

// Slot 2 once when graphics mode starts, slot 3 and then slot 1 at close.
TEST_F(PrinterTable, GraphicsModeIsEnteredOnceAndLeftAtClose) {
  kvfile::PrinterDefaults(job_);
  for (int slot : {0, 1, 2, 3})
    kvfile::PrinterSetCom(job_, slot, kvfile::token_string({static_cast<kvfile::Token>('0' + slot)}));
  ASSERT_EQ(kvfile::PrinterOpen(job_), 0);
  ASSERT_EQ(kvfile::PrinterSetMode(job_, kvfile::PrinterMode::kGraphics), 0);
  ASSERT_EQ(kvfile::PrinterSetMode(job_, kvfile::PrinterMode::kGraphics), 0);
  ASSERT_EQ(kvfile::PrinterClose(job_), 0);
  EXPECT_EQ(out_.str(), "0231");
  EXPECT_FALSE(job_.open);

  out_.str("");
  ASSERT_EQ(kvfile::PrinterOpen(job_), 0);
  ASSERT_EQ(kvfile::PrinterClose(job_), 0);
  EXPECT_EQ(out_.str(), "01");
}

TEST_F(PrinterTable, OpenAndCloseFailWithTheirSlots) {
  kvfile::PrinterDefaults(job_);
  kvfile::PrinterReset(job_);  // no strings at all
  EXPECT_EQ(kvfile::PrinterOpen(job_), -1);
  EXPECT_FALSE(job_.open);
  EXPECT_EQ(err_.str(), "PrinterSendCommand : ! PrinterComHasToken\nPrinterOpen () 2 failed\n");

  PrinterDefaults(job_);
  ASSERT_EQ(kvfile::PrinterOpen(job_), 0);
  ASSERT_EQ(kvfile::PrinterSetMode(job_, kvfile::PrinterMode::kGraphics), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 3, kvfile::token_string({kvfile::DEC, kvfile::ADD, "A", "B"})),
            0);  // leaving graphics fails
  err_.str("");
  EXPECT_EQ(kvfile::PrinterClose(job_), -1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "PrinterSendTokenString : ! PrinterGetOperand 1\n");
  EXPECT_EQ(job_.mode, kvfile::PrinterMode::kGraphics);
  EXPECT_FALSE(job_.open);
}

}  // namespace

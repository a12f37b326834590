// The token language: the check of a stored string, the interpreter with every message, the command
// sender and the byte writer.
#include "kvfile/printer/token_language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/printer/print_support.h"

namespace {

using namespace rfprint;
using rfprint_test::bytes;
using rfprint_test::shown;

class TokenLanguage : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  kvfile::PrintJob job_{out_, err_};
};

struct SendCase {
  std::vector<kvfile::Token> tokens;
  long par6, par7, par8;
  std::string out;
  std::string message;  // after "PrinterSendTokenString : "; empty for success
};

TEST_F(TokenLanguage, StringsSendTheirBytesOrOneMessageAndNothing) {
  const std::vector<SendCase> cases = {
      {kvfile::token_string({kvfile::ESC, "*b", kvfile::DEC, kvfile::PAR8, "W"}), 0, 0, 120, "\x1b*b120W",
       ""},
      {kvfile::token_string({kvfile::ESC, "S", kvfile::DEC4, kvfile::PAR8}), 0, 0, 96, "\x1bS0096", ""},
      {kvfile::token_string({kvfile::ESC, "S", kvfile::DEC4, kvfile::PAR8}), 0, 0, 12345, "\x1bS12345", ""},
      {kvfile::token_string({kvfile::ESC, "L", kvfile::LO, kvfile::PAR8, kvfile::HI, kvfile::PAR8}), 0, 0,
       960, bytes({0x1B, 0x4C, 0xC0, 0x03}), ""},
      {kvfile::token_string({kvfile::DEC, kvfile::DIV, kvfile::PAR6, kvfile::IMM, 2}), 961, 0, 0, "480", ""},
      {kvfile::token_string({kvfile::DEC, kvfile::DIV, kvfile::PAR6, kvfile::IMM, 2}), -2, 0, 0, "32767",
       ""},  // unsigned division of the words
      {kvfile::token_string({kvfile::DEC, kvfile::SUB, kvfile::IMM, 1, kvfile::IMM, 2}), 0, 0, 0, "-1", ""},
      {kvfile::token_string({kvfile::HI, kvfile::SUB, kvfile::IMM, 1, kvfile::IMM, 2}), 0, 0, 0,
       bytes({0xFF}), ""},
      {kvfile::token_string({kvfile::DEC, kvfile::MUL, kvfile::PAR6, kvfile::PAR7}), 300, 300, 0, "24464",
       ""},
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, kvfile::PAR7, kvfile::IMM, 1}), 0, 32767, 0, "-32768",
       ""},
      {kvfile::token_string({kvfile::DEC1, kvfile::IMM, kvfile::Token{0}, "|", kvfile::DEC2, kvfile::IMM, 7,
                             "|", kvfile::DEC3, kvfile::SUB, kvfile::IMM, 1, kvfile::IMM, 6, "|",
                             kvfile::DEC4, kvfile::PAR6}),
       -7, 0, 0, "0|07|-05|-007", ""},
      {kvfile::token_string({"ab", kvfile::NUL, "c"}), 0, 0, 0, bytes({'a', 'b', 0, 'c'}), ""},
      {{}, 0, 0, 0, "", ""},
      {kvfile::token_string({"ab", kvfile::DEC, kvfile::DIV, kvfile::PAR6, kvfile::IMM, kvfile::Token{0}}), 5,
       0, 0, "", "zero divide"},
      {kvfile::token_string({"ab", kvfile::DEC}), 0, 0, 0, "", "tokensize < 2"},
      {kvfile::token_string({"ab", kvfile::IMM}), 0, 0, 0, "", "tokensize < 2"},
      {kvfile::token_string({kvfile::ADD, kvfile::IMM, 1}), 0, 0, 0, "", "missing format specifier"},
      {kvfile::token_string({kvfile::PAR8, "x"}), 0, 0, 0, "", "missing format specifier"},
      {{300, 'x'}, 0, 0, 0, "", "missing format specifier"},
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, "A"}), 0, 0, 0, "", "tokensize < 2 2"},
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, "A", "B"}), 0, 0, 0, "", "! PrinterGetOperand 1"},
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, kvfile::IMM, 1, "B"}), 0, 0, 0, "",
       "! PrinterGetOperand 2"},
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, kvfile::PAR6, kvfile::IMM}), 0, 0, 0, "",
       "! PrinterGetOperand 2"},
      {kvfile::token_string({kvfile::DEC, kvfile::IMM}), 0, 0, 0, "", "PrinterGetOperand 3"},
      {kvfile::token_string({kvfile::DEC, "A"}), 0, 0, 0, "", "missing format value"},
      {kvfile::token_string({kvfile::LO, kvfile::LO, kvfile::PAR8}), 0, 0, 0, "", "missing format value"},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(shown(c.out) + " / " + c.message);
    out_.str("");
    err_.str("");
    ASSERT_EQ(PrinterSetParam(job_, 6, c.par6), 0);
    ASSERT_EQ(PrinterSetParam(job_, 7, c.par7), 0);
    ASSERT_EQ(PrinterSetParam(job_, 8, c.par8), 0);
    const int status = PrinterSendTokenString(job_, c.tokens);
    EXPECT_EQ(status, c.message.empty() ? 0 : -1);
    EXPECT_EQ(shown(out_.str()), shown(c.out));
    EXPECT_EQ(err_.str(), c.message.empty() ? "" : "PrinterSendTokenString : " + c.message + "\n");
  }
}

TEST_F(TokenLanguage, StoringChecksRoomTokensAndFormats) {
  struct Case {
    std::vector<kvfile::Token> tokens;
    int result;
  };
  const std::vector<Case> cases = {
      {kvfile::token_string({kvfile::IMM, 300}), -2},       // immediate numbers are tokens too
      {kvfile::token_string({kvfile::DEC, "A", 271}), -2},  // the token check comes before the format check
      {kvfile::token_string({kvfile::DEC, "A"}), -3},       //
      {kvfile::token_string({"x", kvfile::DEC}), -3},       // a format as the last token
      {kvfile::token_string({kvfile::IMM, kvfile::DEC, "x"}), -3},  // an immediate number in the format range
      {kvfile::token_string({kvfile::DEC, kvfile::ADD, "A", "B"}),
       0},  // an operator's operands are checked when sent
      {kvfile::token_string({kvfile::DEC, kvfile::IMM, 270}), 0},  //
      {std::vector<kvfile::Token>(257, 'x'), -1},                  //
      {std::vector<kvfile::Token>(256, 'x'), 0},                   //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens.size());
    kvfile::PrinterReset(job_);
    EXPECT_EQ(kvfile::PrinterSetCom(job_, 4, c.tokens), c.result);
    EXPECT_EQ(kvfile::PrinterComHasToken(job_, 4), c.result == 0);
  }
}

TEST_F(TokenLanguage, SlotsShareOnePoolOf256Tokens) {
  kvfile::PrinterReset(job_);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 0, std::vector<kvfile::Token>(200, 'a')), 0);
  EXPECT_EQ(kvfile::PrinterSetCom(job_, 1, std::vector<kvfile::Token>(57, 'b')), -1);
  EXPECT_FALSE(kvfile::PrinterComHasToken(job_, 1));
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 1, std::vector<kvfile::Token>(56, 'b')), 0);
  EXPECT_EQ(kvfile::PrinterSetCom(job_, 0, std::vector<kvfile::Token>(256, 'c')),
            -1);  // slot 1 still holds 56
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 1, {}), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 0, std::vector<kvfile::Token>(256, 'c')),
            0);  // the old 200 make room for themselves
  out_.str("");
  ASSERT_EQ(kvfile::PrinterSendCommand(job_, 0), 0);
  EXPECT_EQ(out_.str(), std::string(256, 'c'));
}

TEST_F(TokenLanguage, ReplacingAStringMovesTheLaterStringsDown) {
  kvfile::PrinterReset(job_);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 0, kvfile::token_string({"ab"})), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 1, kvfile::token_string({"cd"})), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 2, kvfile::token_string({"ef"})), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 0, kvfile::token_string({"XYZ"})), 0);
  for (int slot : {1, 2, 0}) ASSERT_EQ(kvfile::PrinterSendCommand(job_, slot), 0);
  EXPECT_EQ(out_.str(), "cdefXYZ");
  EXPECT_EQ(job_.def.pool.size(), 7u);
}

TEST_F(TokenLanguage, AnEmptySlotSendsNothingAndASlotWithoutAStringFails) {
  kvfile::PrinterReset(job_);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 3, {}), 0);
  EXPECT_TRUE(kvfile::PrinterComHasToken(job_, 3));
  EXPECT_EQ(kvfile::PrinterSendCommand(job_, 3), 0);
  EXPECT_FALSE(kvfile::PrinterComHasToken(job_, 4));
  EXPECT_EQ(kvfile::PrinterSendCommand(job_, 4), -1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "PrinterSendCommand : ! PrinterComHasToken\n");
}

TEST_F(TokenLanguage, OperandsTakeTheirTokens) {
  ASSERT_EQ(kvfile::PrinterSetParam(job_, 7, 44), 0);
  const std::vector<kvfile::Token> tokens = kvfile::token_string({kvfile::PAR7, kvfile::IMM, 9, kvfile::IMM});
  size_t pos = 0;
  long remaining = 4;
  uint16_t value = 0;
  ASSERT_TRUE(kvfile::PrinterGetOperand(job_, tokens, pos, remaining, value));
  EXPECT_EQ(value, 44);
  EXPECT_EQ(pos, 1u);
  ASSERT_TRUE(kvfile::PrinterGetOperand(job_, tokens, pos, remaining, value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(remaining, 1);
  EXPECT_FALSE(kvfile::PrinterGetOperand(job_, tokens, pos, remaining, value));  // IMM without its number
}

TEST_F(TokenLanguage, AShortWriteIsReportedAndSendsNoMore) {
  rfprint_test::LimitedSink sink(3);
  std::ostream printer(&sink);
  kvfile::PrintJob job(printer, err_);
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(kvfile::PrinterWrite(job, five), 3);
  EXPECT_EQ(kvfile::PrinterSendTokenString(job, kvfile::token_string({"ab"})), -1);
  EXPECT_EQ(err_.str(), "PrinterSendTokenString : PrinterWrite\n");
  EXPECT_EQ(shown(sink.taken()), shown(bytes({1, 2, 3})));
}

// The interpreter's output grows with the string: a string of 256 tokens that each print five characters.
TEST_F(TokenLanguage, LongOutputIsSentWhole) {
  std::vector<kvfile::Token> tokens;
  for (int i = 0; i < 128; ++i) tokens.insert(tokens.end(), {kvfile::DEC, kvfile::PAR6});
  ASSERT_EQ(kvfile::PrinterSetParam(job_, 6, -1234), 0);
  ASSERT_EQ(kvfile::PrinterSetCom(job_, 9, tokens), 0);
  ASSERT_EQ(kvfile::PrinterSendCommand(job_, 9), 0);
  std::string want;
  for (int i = 0; i < 128; ++i) want += "-1234";
  EXPECT_EQ(out_.str(), want);
}

}  // namespace

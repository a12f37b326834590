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

using namespace kvfile;
using rfprint_test::bytes;
using rfprint_test::shown;

// Each test gets its own fixture and so a fresh job. The streams are declared before the job
// because members are built in declaration order and the job is constructed from them.
class TokenLanguage : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  PrintJob job_{out_, err_};
};

// One row sets parameters 6, 7 and 8, sends the tokens and expects either output with status 0 or
// a message with status -1, never both.
struct SendCase {
  std::vector<Token> tokens;
  long par6, par7, par8;
  std::string out;
  std::string message;  // after "PrinterSendTokenString : "; empty for success
};

TEST_F(TokenLanguage, StringsSendTheirBytesOrOneMessageAndNothing) {
  // Arithmetic wraps at 16 bits: 300 * 300 = 90000 leaves 24464, 32767 + 1 prints as -32768, and
  // -2 divides as 65534, giving 32767. LO and HI send one byte each, so 960 (0x03C0) goes out as
  // C0 03. The digit of DEC1 to DEC4 is a minimum width that counts the sign: -7 under DEC4 gives
  // -007, while 12345 keeps its five digits. The rows starting with "ab" that fail expect no
  // output, so text ahead of the faulty token must not reach the printer.
  const std::vector<SendCase> cases = {
      {token_string({ESC, "*b", DEC, PAR8, "W"}), 0, 0, 120, "\x1b*b120W", ""},
      {token_string({ESC, "S", DEC4, PAR8}), 0, 0, 96, "\x1bS0096", ""},
      {token_string({ESC, "S", DEC4, PAR8}), 0, 0, 12345, "\x1bS12345", ""},
      {token_string({ESC, "L", LO, PAR8, HI, PAR8}), 0, 0, 960, bytes({0x1B, 0x4C, 0xC0, 0x03}), ""},
      {token_string({DEC, DIV, PAR6, IMM, 2}), 961, 0, 0, "480", ""},
      {token_string({DEC, DIV, PAR6, IMM, 2}), -2, 0, 0, "32767", ""},  // unsigned division of the words
      {token_string({DEC, SUB, IMM, 1, IMM, 2}), 0, 0, 0, "-1", ""},
      {token_string({HI, SUB, IMM, 1, IMM, 2}), 0, 0, 0, bytes({0xFF}), ""},
      {token_string({DEC, MUL, PAR6, PAR7}), 300, 300, 0, "24464", ""},
      {token_string({DEC, ADD, PAR7, IMM, 1}), 0, 32767, 0, "-32768", ""},
      {token_string(
           {DEC1, IMM, Token{0}, "|", DEC2, IMM, 7, "|", DEC3, SUB, IMM, 1, IMM, 6, "|", DEC4, PAR6}),
       -7, 0, 0, "0|07|-05|-007", ""},
      {token_string({"ab", NUL, "c"}), 0, 0, 0, bytes({'a', 'b', 0, 'c'}), ""},
      {{}, 0, 0, 0, "", ""},
      {token_string({"ab", DEC, DIV, PAR6, IMM, Token{0}}), 5, 0, 0, "", "zero divide"},
      {token_string({"ab", DEC}), 0, 0, 0, "", "tokensize < 2"},
      {token_string({"ab", IMM}), 0, 0, 0, "", "tokensize < 2"},
      {token_string({ADD, IMM, 1}), 0, 0, 0, "", "missing format specifier"},
      {token_string({PAR8, "x"}), 0, 0, 0, "", "missing format specifier"},
      {{300, 'x'}, 0, 0, 0, "", "missing format specifier"},
      {token_string({DEC, ADD, "A"}), 0, 0, 0, "", "tokensize < 2 2"},
      {token_string({DEC, ADD, "A", "B"}), 0, 0, 0, "", "! PrinterGetOperand 1"},
      {token_string({DEC, ADD, IMM, 1, "B"}), 0, 0, 0, "", "! PrinterGetOperand 2"},
      {token_string({DEC, ADD, PAR6, IMM}), 0, 0, 0, "", "! PrinterGetOperand 2"},
      {token_string({DEC, IMM}), 0, 0, 0, "", "PrinterGetOperand 3"},
      {token_string({DEC, "A"}), 0, 0, 0, "", "missing format value"},
      {token_string({LO, LO, PAR8}), 0, 0, 0, "", "missing format value"},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(shown(c.out) + " / " + c.message);
    // The job and its streams serve all rows, so both texts are emptied here and the three
    // parameters set again below; otherwise a row would see its predecessor's output or values.
    out_.str("");
    err_.str("");
    ASSERT_EQ(PrinterSetParam(job_, 6, c.par6), 0);
    ASSERT_EQ(PrinterSetParam(job_, 7, c.par7), 0);
    ASSERT_EQ(PrinterSetParam(job_, 8, c.par8), 0);
    // The tokens go straight to the interpreter without being stored, so strings that
    // PrinterSetCom would refuse, such as the one with token 300, still have to end in a message
    // here.
    const int status = PrinterSendTokenString(job_, c.tokens);
    EXPECT_EQ(status, c.message.empty() ? 0 : -1);
    EXPECT_EQ(shown(out_.str()), shown(c.out));
    EXPECT_EQ(err_.str(), c.message.empty() ? "" : "PrinterSendTokenString : " + c.message + "\n");
  }
}

// The results tell the refusals apart: -1 for no room, -2 for a token out of range, -3 for a
// format without a proper value. The highest token accepted here is 270, and 271 is refused.
TEST_F(TokenLanguage, StoringChecksRoomTokensAndFormats) {
  struct Case {
    std::vector<Token> tokens;
    int result;
  };
  const std::vector<Case> cases = {
      {token_string({IMM, 300}), -2},           // immediate numbers are tokens too
      {token_string({DEC, "A", 271}), -2},      // the token check comes before the format check
      {token_string({DEC, "A"}), -3},           //
      {token_string({"x", DEC}), -3},           // a format as the last token
      {token_string({IMM, DEC, "x"}), -3},      // an immediate number in the format range
      {token_string({DEC, ADD, "A", "B"}), 0},  // an operator's operands are checked when sent
      {token_string({DEC, IMM, 270}), 0},       //
      {std::vector<Token>(257, 'x'), -1},       //
      {std::vector<Token>(256, 'x'), 0},        //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens.size());
    // Without the reset, a string stored by an earlier row could still be in slot 4 and make a
    // refused one look stored.
    PrinterReset(job_);
    EXPECT_EQ(PrinterSetCom(job_, 4, c.tokens), c.result);
    EXPECT_EQ(PrinterComHasToken(job_, 4), c.result == 0);
  }
}

TEST_F(TokenLanguage, SlotsShareOnePoolOf256Tokens) {
  PrinterReset(job_);
  ASSERT_EQ(PrinterSetCom(job_, 0, std::vector<Token>(200, 'a')), 0);
  // 200 + 57 = 257 is one token over the limit, while the 56 stored next fill the pool exactly.
  EXPECT_EQ(PrinterSetCom(job_, 1, std::vector<Token>(57, 'b')), -1);
  EXPECT_FALSE(PrinterComHasToken(job_, 1));
  ASSERT_EQ(PrinterSetCom(job_, 1, std::vector<Token>(56, 'b')), 0);
  EXPECT_EQ(PrinterSetCom(job_, 0, std::vector<Token>(256, 'c')), -1);  // slot 1 still holds 56
  // Storing an empty string gives slot 1's 56 tokens back, which leaves slot 0 able to take the
  // whole pool.
  ASSERT_EQ(PrinterSetCom(job_, 1, {}), 0);
  ASSERT_EQ(PrinterSetCom(job_, 0, std::vector<Token>(256, 'c')), 0);  // the old 200 make room for themselves
  out_.str("");
  ASSERT_EQ(PrinterSendCommand(job_, 0), 0);
  EXPECT_EQ(out_.str(), std::string(256, 'c'));
}

TEST_F(TokenLanguage, ReplacingAStringMovesTheLaterStringsDown) {
  PrinterReset(job_);
  ASSERT_EQ(PrinterSetCom(job_, 0, token_string({"ab"})), 0);
  ASSERT_EQ(PrinterSetCom(job_, 1, token_string({"cd"})), 0);
  ASSERT_EQ(PrinterSetCom(job_, 2, token_string({"ef"})), 0);
  ASSERT_EQ(PrinterSetCom(job_, 0, token_string({"XYZ"})), 0);
  // Slots 1 and 2 are sent first to show that they still find their own text after slot 0 grew
  // from two tokens to three.
  for (int slot : {1, 2, 0}) ASSERT_EQ(PrinterSendCommand(job_, slot), 0);
  EXPECT_EQ(out_.str(), "cdefXYZ");
  // 3 + 2 + 2 tokens: the replaced "ab" leaves no gap behind.
  EXPECT_EQ(job_.def.pool.size(), 7u);
}

TEST_F(TokenLanguage, AnEmptySlotSendsNothingAndASlotWithoutAStringFails) {
  PrinterReset(job_);
  // An empty string counts as stored, which is different from a slot that was never set: sending
  // the first succeeds silently, sending the second fails with a message.
  ASSERT_EQ(PrinterSetCom(job_, 3, {}), 0);
  EXPECT_TRUE(PrinterComHasToken(job_, 3));
  EXPECT_EQ(PrinterSendCommand(job_, 3), 0);
  EXPECT_FALSE(PrinterComHasToken(job_, 4));
  EXPECT_EQ(PrinterSendCommand(job_, 4), -1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "PrinterSendCommand : ! PrinterComHasToken\n");
}

TEST_F(TokenLanguage, OperandsTakeTheirTokens) {
  ASSERT_EQ(PrinterSetParam(job_, 7, 44), 0);
  const std::vector<Token> tokens = token_string({PAR7, IMM, 9, IMM});
  size_t pos = 0;
  // The position and the count of tokens left move together: PAR7 takes one token (position 1,
  // three left), IMM with its 9 takes two (one left), and the last IMM then has no number to take.
  long remaining = 4;
  uint16_t value = 0;
  ASSERT_TRUE(PrinterGetOperand(job_, tokens, pos, remaining, value));
  EXPECT_EQ(value, 44);
  EXPECT_EQ(pos, 1u);
  ASSERT_TRUE(PrinterGetOperand(job_, tokens, pos, remaining, value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(remaining, 1);
  EXPECT_FALSE(PrinterGetOperand(job_, tokens, pos, remaining, value));  // IMM without its number
}

TEST_F(TokenLanguage, AShortWriteIsReportedAndSendsNoMore) {
  // The sink takes three bytes in all, so the first write returns 3 of 5 and the later string
  // fails without adding a byte.
  rfprint_test::LimitedSink sink(3);
  std::ostream printer(&sink);
  // This job writes to its own sink but shares the fixture's error stream, where its message is
  // checked.
  PrintJob job(printer, err_);
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(PrinterWrite(job, five), 3);
  EXPECT_EQ(PrinterSendTokenString(job, token_string({"ab"})), -1);
  EXPECT_EQ(err_.str(), "PrinterSendTokenString : PrinterWrite\n");
  EXPECT_EQ(shown(sink.taken()), shown(bytes({1, 2, 3})));
}

// The interpreter's output grows with the string: a string of 256 tokens that each print five characters.
TEST_F(TokenLanguage, LongOutputIsSentWhole) {
  std::vector<Token> tokens;
  // 128 pairs of a format and its operand make 256 tokens, a full pool. Each pair prints the five
  // characters of -1234, so 640 bytes must arrive, well over the token count.
  for (int i = 0; i < 128; ++i) tokens.insert(tokens.end(), {DEC, PAR6});
  ASSERT_EQ(PrinterSetParam(job_, 6, -1234), 0);
  ASSERT_EQ(PrinterSetCom(job_, 9, tokens), 0);
  ASSERT_EQ(PrinterSendCommand(job_, 9), 0);
  std::string want;
  for (int i = 0; i < 128; ++i) want += "-1234";
  EXPECT_EQ(out_.str(), want);
}

}  // namespace

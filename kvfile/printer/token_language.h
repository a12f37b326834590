// The printer command token language: every printer-specific byte sequence is a string of 16-bit tokens,
// literal bytes or small instructions that format a number computed from the printer parameters.
//
//   0-255    literal      output this byte
//   256 LO   format       the low byte of the value
//   257 HI   format       the high byte of the value (unsigned)
//   258 DEC  format       the value as signed decimal, "%d"; DEC1 to DEC4 (259-262): "%01d" to "%04d"
//   263 ADD  264 SUB  265 MUL  266 DIV   operators on two operands, 16-bit words (DIV unsigned)
//   267 PAR8 268 PAR6 269 PAR7           operands: printer parameters 8, 6 and 7
//   270 IMM                              operand: the value of the next token
//
//   string:  { literal | format value }     value:  operand | operator operand operand
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "kvfile/printer/printer_table.h"

namespace kvfile {

constexpr Token LO = 256;
constexpr Token HI = 257;
constexpr Token DEC = 258;
constexpr Token DEC1 = 259;
constexpr Token DEC2 = 260;
constexpr Token DEC3 = 261;
constexpr Token DEC4 = 262;
constexpr Token ADD = 263;
constexpr Token SUB = 264;
constexpr Token MUL = 265;
constexpr Token DIV = 266;
constexpr Token PAR8 = 267;
constexpr Token PAR6 = 268;
constexpr Token PAR7 = 269;
constexpr Token IMM = 270;

// Literal bytes with names.
constexpr Token NUL = 0x00;
constexpr Token LF = 0x0A;
constexpr Token FF = 0x0C;
constexpr Token CR = 0x0D;
constexpr Token ESC = 0x1B;

// One piece of a token string as the set-ups write it: a text (one literal token per character) or a
// single token.
struct TokenPiece {
  constexpr TokenPiece(Token t) : token(t) {}
  constexpr TokenPiece(const char* s) : text(s), is_text(true) {}
  std::string_view text;
  Token token = 0;
  bool is_text = false;
};

// The tokens of the pieces, in order: token_string({ESC, "*b", DEC, PAR8, "W"}).
std::vector<Token> token_string(std::initializer_list<TokenPiece> pieces);

// Stores the string in the slot: 0, or -1 when the pool has no room, -2 for a token above 270, -3 for a
// format not followed by an operator or operand.
int PrinterSetCom(PrintJob& job, int slot, std::span<const Token> tokens);
// The slot holds a string (possibly empty).
bool PrinterComHasToken(const PrintJob& job, int slot);
// Sends the slot's string; 0 or -1.
int PrinterSendCommand(PrintJob& job, int slot);
// Interprets the string and sends its bytes with one write; on an error writes its message, sends
// nothing and returns -1.
int PrinterSendTokenString(PrintJob& job, std::span<const Token> tokens);
// The operand at `pos`: moves `pos` past it and lowers `remaining` by the tokens it takes. False when the
// token is not an operand or the operand runs past the end.
bool PrinterGetOperand(const PrintJob& job, std::span<const Token> tokens, size_t& pos, long& remaining,
                       uint16_t& value);
// Sends the bytes in order, in one piece; returns how many the printer stream took. The first write of a
// job is flushed at once; later ones go on as the stream's buffer fills, and PrinterClose flushes the rest.
long PrinterWrite(PrintJob& job, std::span<const uint8_t> bytes);
// Appends one byte to the printer stream; false when the stream refuses it.
bool PrinterPutByte(PrintJob& job, uint8_t byte);

}  // namespace kvfile

// The token language: the check of a string stored in a slot, the interpreter that turns a string into
// printer bytes, and the byte writer that every printer byte goes through.
#include "kvfile/printer/token_language.h"

#include <ostream>
#include <string>

namespace kvfile {

namespace {

constexpr Token kFirstFormat = LO;
constexpr Token kLastFormat = DEC4;
constexpr Token kFirstOperator = ADD;
constexpr Token kLastOperator = DIV;
constexpr Token kFirstOperand = PAR8;
constexpr Token kLastToken = IMM;

bool is_format(Token t) {
  return t >= kFirstFormat && t <= kLastFormat;
}
bool is_operator(Token t) {
  return t >= kFirstOperator && t <= kLastOperator;
}
bool is_operand(Token t) {
  return t >= kFirstOperand && t <= kLastToken;
}

// Minimum widths of the decimal formats DEC ("%d") to DEC4 ("%04d"), zero-filled after the sign.
constexpr int kDecimalWidth[] = {0, 1, 2, 3, 4};

void append_decimal(std::string& buf, int value, int width) {
  char digits[12];  // the digits from the last one
  int count = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int zeros = width - (value < 0 ? 1 : 0) - count;
  if (value < 0) buf += '-';
  if (zeros > 0) buf.append(static_cast<size_t>(zeros), '0');
  while (count > 0) buf += digits[--count];
}

uint16_t apply(Token op, uint16_t a, uint16_t b) {
  switch (op) {
    case ADD:
      return static_cast<uint16_t>(a + b);
    case SUB:
      return static_cast<uint16_t>(a - b);
    case MUL:
      return static_cast<uint16_t>(uint32_t{a} * uint32_t{b});
    default:
      return static_cast<uint16_t>(a / b);  // DIV, the divisor checked by the caller
  }
}

int token_error(PrintJob& job, const char* message) {
  job.err << "PrinterSendTokenString : " << message << "\n";
  return -1;
}

bool valid_slot(int slot) {
  return slot >= 0 && slot < kSlots;
}

}  // namespace

std::vector<Token> token_string(std::initializer_list<TokenPiece> pieces) {
  std::vector<Token> tokens;
  for (const TokenPiece& piece : pieces) {
    if (!piece.is_text) {
      tokens.push_back(piece.token);
      continue;
    }
    for (char c : piece.text) tokens.push_back(static_cast<uint8_t>(c));
  }
  return tokens;
}

int PrinterSetCom(PrintJob& job, int slot, std::span<const Token> tokens) {
  if (!valid_slot(slot)) return -1;
  PrinterDefinition& def = job.def;
  Slot& s = def.slots[static_cast<size_t>(slot)];
  const size_t room = kPoolSize - def.pool.size() + (s.start >= 0 ? static_cast<size_t>(s.count) : 0);
  if (tokens.size() > room) return -1;
  for (Token t : tokens) {
    if (t > kLastToken) return -2;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!is_format(tokens[i])) continue;
    if (i + 1 == tokens.size()) return -3;
    if (!is_operator(tokens[i + 1]) && !is_operand(tokens[i + 1])) return -3;
  }

  // Remove the old string; the strings after it move down so that the pool stays contiguous.
  if (s.start >= 0) {
    def.pool.erase(def.pool.begin() + s.start, def.pool.begin() + s.start + s.count);
    for (Slot& other : def.slots) {
      if (other.start > s.start) other.start -= s.count;
    }
  }
  s.start = static_cast<long>(def.pool.size());
  s.count = static_cast<long>(tokens.size());
  def.pool.insert(def.pool.end(), tokens.begin(), tokens.end());
  return 0;
}

bool PrinterComHasToken(const PrintJob& job, int slot) {
  return valid_slot(slot) && job.def.slots[static_cast<size_t>(slot)].start >= 0;
}

int PrinterSendCommand(PrintJob& job, int slot) {
  if (!PrinterComHasToken(job, slot)) {
    job.err << "PrinterSendCommand : ! PrinterComHasToken\n";
    return -1;
  }
  const Slot& s = job.def.slots[static_cast<size_t>(slot)];
  const std::span<const Token> pool(job.def.pool);
  return PrinterSendTokenString(job,
                                pool.subspan(static_cast<size_t>(s.start), static_cast<size_t>(s.count)));
}

bool PrinterGetOperand(const PrintJob& job, std::span<const Token> tokens, size_t& pos, long& remaining,
                       uint16_t& value) {
  if (remaining < 1 || pos >= tokens.size()) return false;
  switch (tokens[pos]) {
    case PAR8:
      value = static_cast<uint16_t>(printer_param(job, 8));
      break;
    case PAR6:
      value = static_cast<uint16_t>(printer_param(job, 6));
      break;
    case PAR7:
      value = static_cast<uint16_t>(printer_param(job, 7));
      break;
    case IMM:
      if (remaining < 2 || pos + 1 >= tokens.size()) return false;  // its number is missing
      value = tokens[pos + 1];
      pos += 2;
      remaining -= 2;
      return true;
    default:
      return false;
  }
  pos += 1;
  remaining -= 1;
  return true;
}

int PrinterSendTokenString(PrintJob& job, std::span<const Token> tokens) {
  std::string buf;  // the string's bytes, sent with one write at the end
  size_t pos = 0;
  long remaining = static_cast<long>(tokens.size());
  while (remaining > 0) {
    const Token t = tokens[pos];
    if (t < kFirstFormat) {
      buf += static_cast<char>(t);
      ++pos;
      --remaining;
      continue;
    }
    if (remaining < 2) return token_error(job, "tokensize < 2");
    if (!is_format(t)) return token_error(job, "missing format specifier");
    const Token format = t;
    ++pos;
    --remaining;

    uint16_t value = 0;
    const Token next = tokens[pos];
    if (is_operator(next)) {
      ++pos;
      --remaining;
      if (remaining < 2) return token_error(job, "tokensize < 2 2");
      uint16_t a = 0;
      uint16_t b = 0;
      if (!PrinterGetOperand(job, tokens, pos, remaining, a))
        return token_error(job, "! PrinterGetOperand 1");
      if (!PrinterGetOperand(job, tokens, pos, remaining, b))
        return token_error(job, "! PrinterGetOperand 2");
      if (next == DIV && b == 0) return token_error(job, "zero divide");
      value = apply(next, a, b);
    } else if (is_operand(next)) {
      if (!PrinterGetOperand(job, tokens, pos, remaining, value))
        return token_error(job, "PrinterGetOperand 3");
    } else {
      return token_error(job, "missing format value");
    }

    if (format == LO) {
      buf += static_cast<char>(value & 0xFF);
    } else if (format == HI) {
      buf += static_cast<char>(value >> 8);
    } else {
      append_decimal(buf, static_cast<int16_t>(value), kDecimalWidth[format - DEC]);
    }
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(buf.data()), buf.size());
  if (PrinterWrite(job, bytes) != static_cast<long>(bytes.size())) return token_error(job, "PrinterWrite");
  return 0;
}

// The bytes go to the stream in one piece. The stream's buffer hands them on as it fills, so a full disk
// or a closed pipe shows at the write that meets it; the job's first write is flushed at once, so that a
// printer stream that takes nothing at all fails the open, and PrinterClose flushes the rest. When a
// flush fails, none of the bytes is known to have arrived.
long PrinterWrite(PrintJob& job, std::span<const uint8_t> bytes) {
  std::ostream& out = job.out;
  const auto count = static_cast<std::streamsize>(bytes.size());
  if (count == 0 || !out) return 0;
  const std::streamsize written = out.rdbuf()->sputn(reinterpret_cast<const char*>(bytes.data()), count);
  if (written < count) {
    out.setstate(std::ios::badbit);
    return static_cast<long>(written < 0 ? 0 : written);
  }
  if (!job.handed_on) {
    if (!out.flush()) return 0;
    job.handed_on = true;
  }
  return static_cast<long>(written);
}

bool PrinterPutByte(PrintJob& job, uint8_t byte) {
  std::ostream& out = job.out;
  if (!out) return false;
  using Traits = std::ostream::traits_type;
  if (Traits::eq_int_type(out.rdbuf()->sputc(static_cast<char>(byte)), Traits::eof())) {
    out.setstate(std::ios::badbit);
    return false;
  }
  return true;
}

}  // namespace kvfile

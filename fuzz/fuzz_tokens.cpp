// The printer token language on random token strings: PrinterSetCom stores them in the slots of one
// pool, PrinterSendTokenString and PrinterSendCommand interpret them.
//
// Input: parameters 6, 7 and 8 (three big-endian words), a byte for the printer stream (255: it takes
// everything, else it takes that many bytes and refuses the rest), then commands: a slot byte (the slot is
// its value modulo 13, minus 1: -1 to 11, so slots that do not exist come up too), a count byte and that
// many tokens of two bytes each, big-endian. A word below 0x8000 is the token (word modulo 272), so token
// strings are seeds as they are; from 0x8000 on the word itself is the token.
//
// Every result is checked against the rules: PrinterSetCom's answer and the pool it leaves, and that an
// interpreted string either sends its bytes or sends nothing and says why in one message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "kvfile/printer/printer_table.h"
#include "kvfile/printer/token_language.h"

namespace {

using kvfile::Token;

// A stream that keeps what it takes: `limit` bytes, refusing every byte after them.
class LimitedBuf : public std::streambuf {
 public:
  explicit LimitedBuf(size_t limit = SIZE_MAX) : limit_(limit) {}
  const std::string& taken() const { return taken_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (taken_.size() >= limit_) return traits_type::eof();
    taken_ += traits_type::to_char_type(c);
    return c;
  }

 private:
  size_t limit_;
  std::string taken_;
};

// PrinterSetCom's answer by the rules: room, tokens above 270, formats without an operator or operand.
int expected_set_com(const kvfile::PrintJob& job, int slot, const std::vector<Token>& tokens) {
  if (slot < 0 || slot >= kvfile::kSlots) return -1;
  const auto& def = job.def;
  const kvfile::Slot& s = def.slots[static_cast<size_t>(slot)];
  const size_t room = kvfile::kPoolSize - def.pool.size() + (s.start >= 0 ? static_cast<size_t>(s.count) : 0);
  if (tokens.size() > room) return -1;
  for (Token t : tokens) {
    if (t > kvfile::IMM) return -2;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] < kvfile::LO || tokens[i] > kvfile::DEC4) continue;
    if (i + 1 == tokens.size() || tokens[i + 1] < kvfile::ADD) return -3;
  }
  return 0;
}

// The slots' strings lie one after another in the pool, covering it, in at most 256 tokens.
void check_pool(const kvfile::PrintJob& job) {
  const auto& def = job.def;
  if (def.pool.size() > kvfile::kPoolSize) std::abort();
  std::vector<bool> covered(def.pool.size());
  for (const kvfile::Slot& s : def.slots) {
    if (s.start < 0) continue;
    if (s.count < 0 || static_cast<size_t>(s.start + s.count) > def.pool.size()) std::abort();
    for (long i = s.start; i < s.start + s.count; ++i) {
      if (covered[static_cast<size_t>(i)]) std::abort();
      covered[static_cast<size_t>(i)] = true;
    }
  }
  if (std::find(covered.begin(), covered.end(), false) != covered.end()) std::abort();
}

// A string either went out whole with no message, or sent nothing (a refused write may have let a part
// through) and wrote one message line.
void check_send(int rc, const std::string& out_before, const std::string& out_after,
                const std::string& err_before, const std::string& err_after) {
  const std::string said = err_after.substr(err_before.size());
  if (rc == 0) {
    if (!said.empty()) std::abort();
    if (!out_after.starts_with(out_before)) std::abort();
    return;
  }
  if (rc != -1) std::abort();
  if (said.empty() || said.back() != '\n' || std::count(said.begin(), said.end(), '\n') != 1) std::abort();
  if (said.find("PrinterWrite") == std::string::npos && out_after != out_before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  LimitedBuf printer(data[6] == 0xFF ? SIZE_MAX : data[6]);
  LimitedBuf messages;
  std::ostream out(&printer);
  std::ostream err(&messages);
  auto written = [&] { return printer.taken(); };

  kvfile::PrintJob job(out, err);
  kvfile::PrinterDefaults(job);
  check_pool(job);
  auto& params = job.def.params;
  params[6] = static_cast<int16_t>(data[0] << 8 | data[1]);
  params[7] = static_cast<int16_t>(data[2] << 8 | data[3]);
  params[8] = static_cast<int16_t>(data[4] << 8 | data[5]);

  size_t at = 7;
  while (at + 2 <= size) {
    const int slot = data[at] % 13 - 1;
    const size_t count = std::min<size_t>(data[at + 1], (size - at - 2) / 2);
    at += 2;
    std::vector<Token> tokens;
    for (size_t i = 0; i < count; ++i, at += 2) {
      const auto word = static_cast<Token>(data[at] << 8 | data[at + 1]);
      tokens.push_back(word < 0x8000 ? static_cast<Token>(word % 272) : word);
    }

    const int expected = expected_set_com(job, slot, tokens);
    const int stored = kvfile::PrinterSetCom(job, slot, tokens);
    if (stored != expected) std::abort();
    check_pool(job);
    if (stored == 0) {
      const kvfile::Slot& s = job.def.slots[static_cast<size_t>(slot)];
      const auto& pool = job.def.pool;
      if (!kvfile::PrinterComHasToken(job, slot) || static_cast<size_t>(s.count) != tokens.size() ||
          !std::equal(tokens.begin(), tokens.end(), pool.begin() + s.start)) {
        std::abort();
      }
    }

    std::string out_before = written();
    std::string err_before = messages.taken();
    int rc = kvfile::PrinterSendTokenString(job, tokens);
    check_send(rc, out_before, written(), err_before, messages.taken());

    if (slot >= 0 && slot < kvfile::kSlots) {
      out_before = written();
      err_before = messages.taken();
      rc = kvfile::PrinterSendCommand(job, slot);
      check_send(rc, out_before, written(), err_before, messages.taken());
      if (kvfile::PrinterComHasToken(job, slot) ==
          (messages.taken().find("! PrinterComHasToken", err_before.size()) != std::string::npos)) {
        std::abort();
      }
    }
  }
  return 0;
}

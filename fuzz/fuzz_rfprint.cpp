// rfprint printing a whole raster file on one of its printers (every medium but the screen), the printer
// bytes counted and dropped. The whole input is the raster file on standard input; its last byte also chooses
// the medium (bits 0-3, modulo the number of printers) and, with bits 4-7 of 12 or more, a printer stream
// that takes only so many bytes (the byte before it, shifted left by 4 × (bits 4-7 − 12)) and then
// refuses the rest, as a full disk does. So a plain raster file is a seed as it is.
//
// Whatever the bytes, a run ends with status 0 after a complete print, 1 after a print that failed with
// its message, or 255 after a load error with its message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/counting_buf.h"
#include "kvfile/printer/printer_table.h"
#include "programs/rfprint/rfprint.h"

namespace {

// Images above this many pixels (the frame's columns counted) are not printed: they say nothing new and
// slow the run down.
constexpr long long kMaxPixels = 1 << 20;

// A printer stream that takes `limit` bytes and refuses every byte after them.
class LimitedBuf : public std::streambuf {
 public:
  explicit LimitedBuf(size_t limit) : limit_(limit) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (taken_ >= limit_) return traits_type::eof();
    ++taken_;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    const auto room = static_cast<std::streamsize>(limit_ - taken_);
    const std::streamsize took = std::min(n, room);
    taken_ += static_cast<size_t>(took);
    return took;
  }

 private:
  size_t limit_;
  size_t taken_ = 0;
};

int be16_signed(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

bool says(std::string_view err, const char* text) {
  return err.find(text) != std::string_view::npos;
}

bool says_load_error(std::string_view err) {
  return says(err, "No KV6040/6045 raster file\n") || says(err, "should have a depth of 1 or 2\n") ||
         says(err, "Bad image size\n") || says(err, "Premature EOF\n") || says(err, "Not enough memory\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto list = kvfile::media();
  const size_t printers = list.size() - 1;  // the last is the screen
  const uint8_t selector = size > 0 ? data[size - 1] : 0;
  const kvfile::Medium& medium = list[(selector & 0x0F) % printers];
  const bool limited = (selector >> 4) >= 12;
  const size_t limit = limited && size >= 2 ? size_t{data[size - 2]} << (4 * ((selector >> 4) - 12)) : 0;
  if (size >= 12) {
    // Only a file that holds all its rows is printed; a huge header on a short file is the loader's
    // business and cheap.
    const long long w = be16_signed(data + 6);
    const long long h = be16_signed(data + 8);
    const long long depth = be16_signed(data + 10);
    const bool whole = static_cast<long long>(size) >= 16 + h * ((w * depth + 15) / 16 * 2);
    if (w >= 0 && h >= 0 && (depth == 1 || depth == 2) && whole && (w + 2) * (h + 2) > kMaxPixels) return 0;
  }

  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size),
                        std::ios::in | std::ios::binary);
  fuzz::CountingBuf memory;  // the printer's bytes are not looked at
  LimitedBuf refusing(limit);
  std::ostream out(limited ? static_cast<std::streambuf*>(&refusing) : &memory);
  std::ostringstream err;
  const int status = rfprint::run({"rfprint", std::string("-p") + medium.name}, in, out, err);
  const std::string_view messages = err.view();
  if (status == 255 && !says_load_error(messages)) std::abort();
  // A print fails only for a printer stream that refuses bytes, or an image too large for the geometry.
  if (status == 1 && !limited && !says(messages, "image too large")) std::abort();
  if (status == 1 && !says(messages, "Printer") && !says(messages, "print_")) std::abort();
  if (status != 0 && status != 1 && status != 255) std::abort();
  return 0;
}

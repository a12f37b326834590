#include "mfprint/listing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

namespace mfprint {

State g;

std::string format_text(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

namespace {

// Writes text that holds no newline: the column grows by its length.
void put_run(const char* text, size_t n) {
  if (g.output_on) {
    std::streambuf* buf = g.out->rdbuf();
    bool written = true;
    if (n <= 32) {  // short runs go faster byte by byte than through the stream's bulk write
      for (size_t i = 0; i < n && written; ++i)
        written = buf->sputc(text[i]) != std::char_traits<char>::eof();
    } else {
      written = static_cast<size_t>(buf->sputn(text, static_cast<std::streamsize>(n))) == n;
    }
    if (!written) {
      g.output_on = false;
      fatal(false, "%s : Write error", g.output_name.c_str());
    }
  }
  g.column += static_cast<int>(n);
}

void move_to(int column) {
  if (column < 0 || g.column == column) return;
  if (g.column > column) put_char('\n');
  static const char kBlanks[] = "                                                                ";
  while (g.column < column) {
    put_run(kBlanks, std::min(sizeof kBlanks - 1, static_cast<size_t>(column - g.column)));
  }
}

void put_text(std::string_view text) {
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
    put_run(text.data(), nl);
    put_char('\n');
  }
  put_run(text.data(), text.size());
}

constexpr char kHexDigits[] = "0123456789abcdef";

// The offset column: at least six lowercase hexadecimal digits.
void put_offset(uint32_t offset) {
  char digits[8];
  int n = 0;
  for (uint32_t v = offset; n < 6 || v != 0; v >>= 4) digits[7 - n++] = kHexDigits[v & 15];
  put_run(digits + 8 - n, static_cast<size_t>(n));
}

// Begins a field's line: one level per '.'-separated component, each on a line of its own with the offset.
void push_components(std::string_view name) {
  for (;;) {
    size_t dot = name.find('.');
    ++g.depth;
    move_to(0);
    put_offset(g.offset);
    move_to(kNameColumn + 2 * g.depth);
    put_text(name.substr(0, dot));
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
}

// The text of a format with its arguments. Plain texts and a lone "%s", the most common formats of the
// listing, are taken as they are; the others are formatted into `buffer`.
__attribute__((format(printf, 1, 0))) std::string_view text_of(const char* format, va_list args,
                                                               std::string& buffer) {
  if (std::strchr(format, '%') == nullptr) return format;
  if (std::strcmp(format, "%s") == 0) return va_arg(args, const char*);
  buffer = format_text(format, args);
  return buffer;
}

}  // namespace

void put_char(char c) {
  if (g.output_on && g.out->rdbuf()->sputc(c) == std::char_traits<char>::eof()) {
    g.output_on = false;
    fatal(false, "%s : Write error", g.output_name.c_str());
  }
  g.column = c == '\n' ? 0 : g.column + 1;
}

void put_at(int column, const char* format, ...) {
  move_to(column);
  va_list args;
  va_start(args, format);
  std::string buffer;
  put_text(text_of(format, args, buffer));
  va_end(args);
}

void put_contents(const char* format, ...) {
  move_to(kContentsColumn);
  va_list args;
  va_start(args, format);
  std::string buffer;
  put_text(text_of(format, args, buffer));
  va_end(args);
}

void put_interp(const char* format, ...) {
  put_at(g.column < kInterpColumn ? kInterpColumn : g.column + 1, "--> ");
  va_list args;
  va_start(args, format);
  std::string buffer;
  put_text(text_of(format, args, buffer));
  va_end(args);
}

void push_name(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string buffer;
  push_components(text_of(format, args, buffer));
  va_end(args);
}

void next_name(const char* format, ...) {
  set_depth(-1);
  va_list args;
  va_start(args, format);
  std::string buffer;
  push_components(text_of(format, args, buffer));
  va_end(args);
}

void set_depth(int n) {
  g.depth = n < 0 ? g.depth + n : n - 1;
  if (g.depth < -1) g.depth = -1;
}

unsigned get_byte() {
  int c = g.in->rdbuf()->sbumpc();
  if (c == std::char_traits<char>::eof()) fatal(false, "%s : Premature EOF", g.input_name.c_str());
  ++g.offset;
  return static_cast<unsigned>(c) & 0xFF;
}

unsigned get_word() {
  unsigned hi = get_byte();
  return (hi << 8) | get_byte();
}

uint32_t get_u24() {
  uint32_t b0 = get_byte();
  uint32_t b1 = get_byte();
  return (b0 << 16) | (b1 << 8) | get_byte();
}

uint32_t get_long() {
  uint32_t hi = get_word();
  return (hi << 16) | get_word();
}

std::string get_string() {
  std::string s;
  for (unsigned c; (c = get_byte()) != 0;) s.push_back(static_cast<char>(c));
  return s;
}

void skip_bytes(long n) {
  for (long i = 0; i < n; ++i) get_byte();
}

void skip_to(uint32_t offset) {
  if (offset < g.offset) fatal(false, "Unexpected I/O error");
  while (g.offset != offset) get_byte();
}

unsigned byte_field(const char* name) {
  next_name("%s", name);
  unsigned b = get_byte();
  put_contents("%02x", b);
  return b;
}

unsigned byte_field_in(const char* name) {
  push_name("%s", name);
  unsigned b = get_byte();
  put_contents("%02x", b);
  return b;
}

namespace {
unsigned word_contents() {
  unsigned w = get_word();
  put_contents("%02x %02x", w >> 8, w & 0xFF);
  return w;
}
uint32_t long_contents() {
  uint32_t v = get_long();
  put_contents("%02x %02x %02x %02x", static_cast<unsigned>(v >> 24), static_cast<unsigned>(v >> 16) & 0xFF,
               static_cast<unsigned>(v >> 8) & 0xFF, static_cast<unsigned>(v) & 0xFF);
  return v;
}
std::string string_contents() {
  std::string s = get_string();
  std::vector<unsigned char> bytes(s.begin(), s.end());
  bytes.push_back(0);
  hex_dump(bytes);
  return s;
}
}  // namespace

unsigned word_field(const char* name) {
  next_name("%s", name);
  return word_contents();
}

unsigned word_field_in(const char* name) {
  push_name("%s", name);
  return word_contents();
}

uint32_t u24_field_in(const char* name) {
  push_name("%s", name);
  uint32_t v = get_u24();
  put_contents("%02x %02x %02x", static_cast<unsigned>(v >> 16), static_cast<unsigned>(v >> 8) & 0xFF,
               static_cast<unsigned>(v) & 0xFF);
  return v;
}

uint32_t long_field(const char* name) {
  next_name("%s", name);
  return long_contents();
}

uint32_t long_field_in(const char* name) {
  push_name("%s", name);
  return long_contents();
}

std::string string_field(const char* name) {
  next_name("%s", name);
  return string_contents();
}

std::string string_field_in(const char* name) {
  push_name("%s", name);
  return string_contents();
}

void hex_dump(std::span<const unsigned char> bytes) {
  int free_places = 6;
  for (unsigned char b : bytes) {
    if (free_places == 0) {
      put_char('\n');
      free_places = 6;
    }
    if (free_places == 6) {
      put_contents("%s", "");
    } else {
      put_char(' ');
    }
    const char digits[2] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
    put_run(digits, 2);
    --free_places;
  }
}

std::string bytes_contents(long n) {
  put_contents("%s", "");
  std::string bytes;
  for (long i = 0; i < n; ++i) bytes.push_back(static_cast<char>(get_byte()));
  hex_dump({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  return bytes;
}

void bits_contents(int column, uint32_t value, int n) {
  move_to(column);
  if (n <= 0) return;
  if (n > 32) n = 32;
  char digits[32];
  size_t k = 0;
  for (uint32_t m = uint32_t{1} << (n - 1); m != 0; m >>= 1) digits[k++] = value & m ? '1' : '0';
  put_run(digits, k);
}

void flags_interp(uint32_t value, std::span<const Flag> table) {
  int name_column = 0;
  for (size_t i = 0; i < table.size() && table[i].mask != 0; ++i) {
    if (i == 0) {
      put_at(kInterpColumn, "--> ");
      name_column = g.column;
    } else {
      put_char(',');
      move_to(name_column);
    }
    if ((table[i].mask & value) == 0) put_char('!');
    put_text(table[i].name);
  }
}

void chan_interp(unsigned mask, int base) {
  put_at(kInterpColumn, "--> ");
  int wrap_column = g.column;
  bool any = false;
  for (int b = 15; b >= 0; --b) {
    if ((mask & (1u << b)) == 0) continue;
    if (any) put_char(',');
    if (g.column + 3 >= 80) move_to(wrap_column);
    put_at(kHere, "%d", base * 16 + b);
    any = true;
  }
  if (!any) put_text("None");
}

void quoted_interp(const std::string& text) {
  put_interp("\"%s\"", text.c_str());
}

void decimal_interp(unsigned value) {
  put_interp("%u", value);
}

void byte_number_field(const char* name) {
  put_interp("%d", static_cast<int>(byte_field(name)));
}

}  // namespace mfprint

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

// The listing is built in g.text: finished lines, then the line being built. Every character goes in
// through room_for or append, every line ends in end_line, and every byte goes out through flush_listing.

// Writes out what the buffer holds, or fails with the write error.
void send_text() {
  if (!flush_listing()) fatal(false, "%s : Write error", g.output_name.c_str());
}

// The place for n more characters of the listing, n at most kTextCapacity: a buffer without room for them
// goes out first. The caller writes them there and adds n to g.text_length.
char* room_for(size_t n) {
  if (n > kTextCapacity - g.text_length) send_text();
  return g.text.data() + g.text_length;
}

// Adds text to the listing while the output is on.
void append(const char* text, size_t n) {
  if (!g.output_on) return;
  while (n > kTextCapacity - g.text_length) {  // a text longer than the room left goes in in pieces
    const size_t part = kTextCapacity - g.text_length;
    std::memcpy(g.text.data() + g.text_length, text, part);
    g.text_length = kTextCapacity;
    send_text();
    text += part;
    n -= part;
  }
  std::memcpy(g.text.data() + g.text_length, text, n);
  g.text_length += n;
}

// A line of the listing is finished: its newline goes in, and once the buffer holds kSendLength characters
// they go out together.
void end_line() {
  if (g.output_on) {
    *room_for(1) = '\n';
    // An output takes each line as it ends, before the fields of the next line are read.
    if (++g.text_length >= kSendLength || g.output != nullptr) send_text();
  }
  g.column = 0;
}

// Writes text that holds no newline: the column grows by its length.
void put_run(const char* text, size_t n) {
  append(text, n);
  g.column += static_cast<int>(n);
}

// Moves to the column with blanks; a column already passed ends the line first.
void move_to(int column) {
  if (column < 0 || g.column == column) return;
  if (g.column > column) end_line();
  const size_t n = static_cast<size_t>(column - g.column);
  g.column = column;
  if (!g.output_on) return;
  static constexpr char kBlanks[] = "                                                                ";
  constexpr size_t kMany = sizeof kBlanks - 1;
  if (n <= kMany) {
    std::memcpy(room_for(kMany), kBlanks, kMany);  // all of them, in one copy of a fixed size; n count
  } else {
    std::memset(room_for(n), ' ', n);
  }
  g.text_length += n;
}

// Writes text, newlines and all.
void put_text(std::string_view text) {
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
    put_run(text.data(), nl);
    end_line();
  }
  if (!text.empty()) put_run(text.data(), text.size());
}

constexpr char kHexDigits[] = "0123456789abcdef";

// The two hexadecimal digits of each byte.
constexpr auto kHexPairs = [] {
  std::array<std::array<char, 2>, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
  return table;
}();

// The offset column: at least six lowercase hexadecimal digits.
void put_offset(uint32_t offset) {
  const size_t n = offset < 0x1000000 ? 6 : offset < 0x10000000 ? 7 : 8;
  g.column += static_cast<int>(n);
  if (!g.output_on) return;
  char* digits = room_for(n);
  g.text_length += n;
  size_t pairs = n / 2;
  if (n % 2 != 0) *digits++ = kHexDigits[offset >> 24];
  while (pairs-- > 0) {
    std::memcpy(digits, kHexPairs[(offset >> (8 * pairs)) & 0xFF].data(), 2);
    digits += 2;
  }
}

// Begins a field's line: one level per '.'-separated component, each on a line of its own with the offset.
void push_components(std::string_view name) {
  for (;;) {
    const size_t dot = name.find('.');
    ++g.depth;
    move_to(0);
    if (g.output != nullptr && g.output_on) g.output->name_line(g.offset, g.depth, name.substr(0, dot));
    put_offset(g.offset);
    move_to(kNameColumn + 2 * g.depth);
    put_text(name.substr(0, dot));
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
}

// The text of a format with its arguments. A lone "%s" and plain texts, the most common formats of the
// listing, are taken as they are; the others are formatted into `buffer`.
__attribute__((format(printf, 1, 0))) std::string_view text_of(const char* format, va_list args,
                                                               std::string& buffer) {
  if (format[0] == '%' && format[1] == 's' && format[2] == '\0') return va_arg(args, const char*);
  if (std::strchr(format, '%') == nullptr) return format;
  buffer = format_text(format, args);
  return buffer;
}

}  // namespace

// Where the listing goes out: what the buffer holds is written to the output, and the buffer is empty
// again. A short write switches the output off.
bool flush_listing() {
  const size_t n = g.text_length;
  if (n == 0) return true;
  g.text_length = 0;
  if (g.output != nullptr) {
    g.output->text({g.text.data(), n});
    return true;
  }
  if (static_cast<size_t>(g.out->rdbuf()->sputn(g.text.data(), static_cast<std::streamsize>(n))) == n)
    return true;
  g.output_on = false;
  return false;
}

void put_char(char c) {
  if (c == '\n') {
    end_line();
  } else {
    if (g.output_on) {
      *room_for(1) = c;
      ++g.text_length;
    }
    ++g.column;
  }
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

void begin_entries_line(std::string_view name, bool first) {
  if (!first) set_depth(-1);
  push_components(name);
  move_to(kContentsColumn);
}

void end_current_line() {
  move_to(0);
}

void set_depth(int n) {
  g.depth = n < 0 ? g.depth + n : n - 1;
  if (g.depth < -1) g.depth = -1;
}

namespace {
// One byte from the input's buffer, which the caller looks up once for all the bytes of a field.
inline unsigned read_byte(std::streambuf* input) {
  int c = input->sbumpc();
  if (c == std::char_traits<char>::eof()) fatal(false, "%s : Premature EOF", g.input_name.c_str());
  ++g.offset;
  if (g.output != nullptr && g.output_on && !g.skipping)
    g.output->field_byte(static_cast<unsigned>(c) & 0xFF);
  return static_cast<unsigned>(c) & 0xFF;
}
}  // namespace

unsigned get_byte() {
  return read_byte(g.in->rdbuf());
}

unsigned get_word() {
  std::streambuf* input = g.in->rdbuf();
  unsigned hi = read_byte(input);
  return (hi << 8) | read_byte(input);
}

uint32_t get_u24() {
  std::streambuf* input = g.in->rdbuf();
  uint32_t b0 = read_byte(input);
  uint32_t b1 = read_byte(input);
  return (b0 << 16) | (b1 << 8) | read_byte(input);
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

void read_bytes(char* to, size_t n) {
  const std::streamsize got = g.in->rdbuf()->sgetn(to, static_cast<std::streamsize>(n));
  g.offset += static_cast<uint32_t>(got);
  if (got < static_cast<std::streamsize>(n)) fatal(false, "%s : Premature EOF", g.input_name.c_str());
}

void skip_bytes(long n) {
  g.skipping = true;
  for (long i = 0; i < n; ++i) get_byte();
  g.skipping = false;
}

// The bytes up to a section are dropped a block at a time.
void skip_to(uint32_t offset) {
  if (offset < g.offset) fatal(false, "Unexpected I/O error");
  char dropped[4096];
  while (g.offset != offset) {
    const uint32_t want = std::min<uint32_t>(offset - g.offset, sizeof dropped);
    const std::streamsize got = g.in->rdbuf()->sgetn(dropped, want);
    g.offset += static_cast<uint32_t>(got);
    if (got < static_cast<std::streamsize>(want)) fatal(false, "%s : Premature EOF", g.input_name.c_str());
  }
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
    put_run(kHexPairs[b].data(), 2);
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

namespace {
// The eight binary digits of each byte, most significant first.
constexpr auto kByteDigits = [] {
  std::array<std::array<char, 8>, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    for (size_t i = 0; i < 8; ++i) table[b][i] = (b >> (7 - i)) & 1 ? '1' : '0';
  }
  return table;
}();
}  // namespace

void bits_contents(int column, uint32_t value, int n) {
  move_to(column);
  if (n <= 0) return;
  if (n > 32) n = 32;
  g.column += n;
  if (!g.output_on) return;
  // The 32 digits of the value, of which the last n are wanted: 32 characters go in from the first wanted
  // one, in one copy of a fixed size, and n of them count (the rest lies in the room past the text).
  char digits[64] = {};
  for (size_t i = 0; i < 4; ++i)
    std::memcpy(digits + 8 * i, kByteDigits[(value >> (24 - 8 * i)) & 0xFF].data(), 8);
  std::memcpy(room_for(32), digits + 32 - n, 32);
  g.text_length += static_cast<size_t>(n);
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

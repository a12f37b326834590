// The listing writer, the big-endian field readers and the field printers: every line of the listing is
// made here and every byte of the measurement file is read here.
//
// The listing is a text in four columns:
//   0              the current offset, "%06lx"
//   7 + 2 x depth  the field name (one component of the name stack)
//   28             the contents: raw bytes in hexadecimal, or binary digits
//   46             "--> " and the interpretation (one blank past the contents when they reach 46)
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace mfprint {

// Columns of the listing.
constexpr int kNameColumn = 7;
constexpr int kContentsColumn = 28;
constexpr int kInterpColumn = 46;
constexpr int kHere = -1;  // put_at's "no move"
// The listing writer keeps the listing's text in a buffer of kTextCapacity characters and writes it out
// when a line ends with kSendLength or more of them in it (or when a text does not fit).
constexpr size_t kTextCapacity = 16384;
constexpr size_t kSendLength = kTextCapacity - 1024;

// The sections the -p letters select.
enum Section : unsigned { kHeader = 1, kNewMeas = 2, kRefMeas = 4, kSettings = 8 };

// Where the listing goes when it is not written as text: an output that takes the listing's lines apart
// (the fields of a JSON tree, or the samples and labels of a waveform). With an output set, the listing
// writer hands it each line as soon as the line ends, and tells it what the lines are made of.
class Output {
 public:
  virtual ~Output() = default;
  // A new line of a field name begins: the offset it shows, the depth of the name and the name. The
  // line's text, offset and name included, follows through text().
  virtual void name_line(uint32_t offset, int depth, std::string_view name) = 0;
  // Text of the listing: whole lines, each ending in a newline, or at the end of the run the last line
  // without one.
  virtual void text(std::string_view text) = 0;
  // A byte read for the field of the current line (bytes that are skipped are no field's).
  virtual void field_byte(unsigned byte) = 0;
  // A whole line of a table listed three to a line (samples, status codes): the offset it shows, the depth
  // and the name, the bytes that its entries read and their values. It shows no interpretation, and no
  // text of it follows.
  virtual void entries_line(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                            std::span<const uint32_t> values) = 0;
  // Whether the output takes the lines of entries at all (one that only follows the walk does not).
  virtual bool takes_entries() const { return true; }
};

// The one program-wide state of a run: streams, names, the section selection, the listing writer's
// column and depth, the current offset, and what the file header left (version and section offsets).
struct State {
  std::string program_name;
  std::string input_name;
  std::string output_name;
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  Output* output = nullptr;  // when set, the listing goes there instead of to `out`
  unsigned selection = 0;
  bool output_on = true;

  int column = 0;
  int depth = -1;
  std::array<char, kTextCapacity> text;  // the listing not yet written out: its first text_length characters
  size_t text_length = 0;
  uint32_t offset = 0;    // input bytes read so far; wraps modulo 2^32
  bool skipping = false;  // bytes read now belong to no field

  int version = 0;  // file version 0 to 4, set by the file header
  uint32_t offset_new_meas = 0;
  uint32_t offset_ref_meas = 0;
  uint32_t offset_settings = 0;
};

extern State g;

// Thrown by fatal: the one way a run ends early.
struct Exit {
  int status;
};

// Ends the run: the message and a newline to the standard error stream, with the usage line and one more
// newline when `usage` is set; the program then ends with exit status 1.
[[noreturn]] void fatal(bool usage, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether a name is a directory, and whether two names are one file (another path, a symbolic or a hard
// link); a name that cannot be looked up is neither.
bool is_directory(const std::string& name);
bool same_file(const std::string& a, const std::string& b);

// Formats a text in the printf conventions, of whatever length it comes to.
std::string format_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Listing writer. The lines are built in a buffer and written out whole, many at once. flush_listing writes
// out what the buffer holds (the frame calls it at the end of the run, fatal before its message); it
// returns false when the output took less than all of it, and the output is then off.
bool flush_listing();
void put_char(char c);
void put_at(int column, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put_contents(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put_interp(const char* format, ...) __attribute__((format(printf, 1, 2)));
void push_name(const char* format, ...) __attribute__((format(printf, 1, 2)));
void next_name(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_depth(int n);

// Field readers.
unsigned get_byte();
unsigned get_word();
uint32_t get_u24();
uint32_t get_long();
std::string get_string();  // the bytes up to the first NUL; the NUL is read but not stored
void skip_bytes(long n);
void skip_to(uint32_t offset);

// Field printers: begin the field's line (next_name, or push_name for the _in forms), read the field and
// show its bytes in the contents column. They return the value read.
unsigned byte_field(const char* name);
unsigned byte_field_in(const char* name);
unsigned word_field(const char* name);
unsigned word_field_in(const char* name);
uint32_t u24_field_in(const char* name);
uint32_t long_field(const char* name);
uint32_t long_field_in(const char* name);
std::string string_field(const char* name);
std::string string_field_in(const char* name);

// Reads n bytes and shows them as a hex dump in the contents column (six bytes to a line).
std::string bytes_contents(long n);
// Shows bytes already read as a hex dump in the contents column, six to a line.
void hex_dump(std::span<const unsigned char> bytes);
// The lowest n bits (1 to 32) of the value as '1' and '0', most significant first, from the column
// (kHere = here).
void bits_contents(int column, uint32_t value, int n);
// Begins a line of entries_in_threes: as push_name (the first line) or next_name (the others) with the
// name as it is, then the move to the contents column.
void begin_entries_line(std::string_view name, bool first);
// Ends the line being built, as the next line's name would.
void end_current_line();
// Reads n bytes at once into `to`, for a caller that hands them to the output itself (no field_byte).
void read_bytes(char* to, size_t n);
// n entries of `width` bytes each (1 or 2, most significant first), three to a line from the contents
// column, the lines named "<name>_%d" with the number of their first entry, the first line one level below
// the current name; show(j, value) shows the jth entry (0 to 2) of its line. Nothing for an n of 0 or less.
// With an output set, the lines go to it whole, as names, bytes and values: a line of entries shows no
// interpretation, so its text is not made, and its bytes are read many lines at once (the lines of the
// sample tables are most of a measurement file).
template <class Show>
void entries_in_threes(const char* name, int n, int width, Show show) {
  if (n <= 0) return;
  char line_name[64];
  const size_t stem = std::min(std::strlen(name), sizeof line_name - 16);
  std::memcpy(line_name, name, stem);
  line_name[stem] = '_';
  char* const number = line_name + stem + 1;
  const auto name_of_line = [&](int i) {
    return std::string_view(line_name,
                            static_cast<size_t>(std::to_chars(number, number + 12, i).ptr - line_name));
  };
  const size_t size = width == 1 ? 1 : 2;
  if (g.output != nullptr) {
    end_current_line();
    ++g.depth;
    constexpr int kLines = 512;  // lines read at once
    char bytes[kLines * 3 * 2];
    const bool hand_on = g.output_on && g.output->takes_entries();
    // The number in the lines' names counts up by three, in place.
    number[0] = '1';
    size_t digits = 1;
    const auto next_number = [&] {
      unsigned carry = 3;
      for (size_t p = digits; p-- > 0 && carry != 0;) {
        const unsigned d = static_cast<unsigned>(number[p] - '0') + carry;
        number[p] = static_cast<char>('0' + d % 10);
        carry = d / 10;
      }
      if (carry != 0) {
        std::memmove(number + 1, number, digits++);
        number[0] = static_cast<char>('0' + carry);
      }
    };
    for (int i = 1; i <= n;) {
      const int entries = std::min(n - i + 1, kLines * 3);
      uint32_t offset = g.offset;
      read_bytes(bytes, static_cast<size_t>(entries) * size);
      if (!hand_on) {
        i += entries;
        continue;
      }
      const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
      for (int e = 0; e < entries; e += 3) {
        uint32_t values[3];
        const size_t k = static_cast<size_t>(std::min(3, entries - e));
        for (size_t j = 0; j < k; ++j)
          values[j] = size == 1 ? b[j] : (uint32_t{b[2 * j]} << 8) | b[2 * j + 1];
        g.output->entries_line(offset, g.depth, {line_name, stem + 1 + digits},
                               {reinterpret_cast<const char*>(b), k * size}, {values, k});
        next_number();
        b += k * size;
        offset += static_cast<uint32_t>(k * size);
      }
      i += entries;
    }
  } else {
    for (int i = 1; i <= n;) {
      begin_entries_line(name_of_line(i), i == 1);
      for (int j = 0; j < 3 && i <= n; ++j, ++i) show(j, size == 1 ? get_byte() : get_word());
    }
  }
  set_depth(-1);
}

// Flag table row: a mask (possibly of several bits) and its name.
struct Flag {
  uint32_t mask;
  const char* name;
};

// Every row of the table up to its end (or up to a row whose mask is 0), one name per line at column 50,
// '!' before names whose bits are clear.
void flags_interp(uint32_t value, std::span<const Flag> table);
// The channel numbers base x 16 + b of the set bits b of a 16-bit mask, from 15 down, or "None".
void chan_interp(unsigned mask, int base);
// The text in double quotes.
void quoted_interp(const std::string& text);
// The value in decimal.
void decimal_interp(unsigned value);
// A byte field with its value in decimal as the interpretation.
void byte_number_field(const char* name);

// The name of a code in a name table whose last entry ("????" in most tables) stands for every code past
// the named ones.
inline const char* name_of(std::span<const char* const> table, uint32_t code) {
  return code < table.size() ? table[code] : table.back();
}

// A word or byte taken as a signed number.
inline int as_int16(unsigned word) {
  return static_cast<int16_t>(static_cast<uint16_t>(word));
}
inline int as_int8(unsigned byte) {
  return static_cast<int8_t>(static_cast<uint8_t>(byte));
}
inline long as_int32(uint32_t value) {
  return static_cast<int32_t>(value);
}

}  // namespace mfprint

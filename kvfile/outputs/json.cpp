// The JSON tree of a measurement file: every heading of the decoder's walk is a node, in file order; a
// node's "fields" are the headings one level deeper that follow it. docs/mfconv-json.schema.json describes
// the document.
//
//   {"input": "<name>", "version": <file version>, "fields": [ node, ... ]}
//   node: {"name": "...", "offset": <int>, "bytes": "<hex>", "text": "..." or null,
//          "value": ... (fields that read bytes), "channels": [<int>, ...] (channel words),
//          "entries": [...] (the tables: all their values in file order),
//          "values": [<int>, ...] (lines of entries), "fields": [ node, ... ] (when deeper headings follow)}
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Whether the text is valid UTF-8 (file names on the command line usually are).
bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // The lead byte gives the length and the range of the second byte (no overlong forms, no surrogates).
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      if (++i >= text.size()) return false;
      unsigned char next = static_cast<unsigned char>(text[i]);
      if (k == 0 ? next < low || next > high : (next & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  unsigned char b = static_cast<unsigned char>(c);
  if (b < 0x20) {
    out += "\\u00";
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  } else {
    out += c;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Most texts need no escape and no second byte: they go in whole.
  bool plain = true;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += text;
  } else {
    for (char c : text) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        append_escaped(out, c);
      } else {
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
  }
  out += '"';
}

namespace {

// Writes into room that the caller has made.
char* put(char* w, std::string_view text) {
  std::memcpy(w, text.data(), text.size());
  return w + text.size();
}

// The two hexadecimal digits of each byte.
constexpr auto kHexPairs = [] {
  std::array<std::array<char, 2>, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
  return table;
}();

// The four decimal digits of each number below 10000, leading zeros and all, as the bytes of a word from
// its lowest byte up.
constexpr auto kFourDigits = [] {
  std::array<uint32_t, 10000> table{};
  for (uint32_t n = 0; n < table.size(); ++n) {
    table[n] =
        ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
  }
  return table;
}();

// The five decimal digits of a number below 100000, leading zeros and all, as the bytes of a word from its
// lowest byte up (the order they stand in memory on a little-endian machine).
uint64_t five_digits(uint32_t v) {
  return uint64_t{'0' + v / 10000} | uint64_t{kFourDigits[v % 10000]} << 8;
}

// A number in decimal, into room for eight more characters than it takes. The digits are made in a
// register, without a division loop, and go in as one word.
char* put_number(char* w, uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) return std::to_chars(w, w + 10, v).ptr;
  if (v >= 100000) {  // the higher digits (at most five: 2^32 < 10^10), then five
    w = put_number(w, v / 100000);
    const uint64_t digits = five_digits(v % 100000);
    std::memcpy(w, &digits, 8);
    return w + 5;
  }
  const size_t n = 1 + size_t{v >= 10} + size_t{v >= 100} + size_t{v >= 1000} + size_t{v >= 10000};
  const uint64_t digits = five_digits(v) >> (8 * (5 - n));
  std::memcpy(w, &digits, 8);  // eight go in, n of them count
  return w + n;
}

// The digits of a number, eight characters, `size` of them the digits: a counter that counts up in them.
struct Digits {
  uint64_t word = 0;
  size_t size = 0;
};

Digits digits_of(uint32_t v) {
  Digits d;
  if constexpr (std::endian::native == std::endian::little) {
    d.size = 1 + size_t{v >= 10} + size_t{v >= 100} + size_t{v >= 1000} + size_t{v >= 10000};
    d.word = five_digits(v) >> (8 * (5 - d.size));
  } else {
    char text[8] = {};
    d.size = static_cast<size_t>(std::to_chars(text, text + 8, v).ptr - text);
    std::memcpy(&d.word, text, 8);
  }
  return d;
}

// The digits of a number below 100000 in one word, made once for the two places a table's entry stands in
// (the table's "entries" and its line's "values"): its eight characters as they go in, the first of them
// the digits and the last one their number.
uint64_t packed_digits(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t n =
        1 + uint64_t{v >= 10} + uint64_t{v >= 100} + uint64_t{v >= 1000} + uint64_t{v >= 10000};
    return five_digits(v) >> (8 * (5 - n)) | n << 56;
  } else {
    char text[8] = {};
    text[7] = static_cast<char>(std::to_chars(text, text + 7, v).ptr - text);
    uint64_t word;
    std::memcpy(&word, text, 8);
    return word;
  }
}

// The n bytes in hexadecimal, into room for them.
char* put_hex(char* w, const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(w, kHexPairs[b[i]].data(), 2);
    w += 2;
  }
  return w;
}

// The packed digits of a run of entries, made by its table's heading: `count` of them, of the run whose
// bytes begin at `of`. The words stay from table to table; only more of them are made room for.
struct RunDigits {
  std::vector<uint64_t> words;
  const unsigned char* of = nullptr;
  size_t count = 0;
};

// Into room for eight characters.
char* put_packed(char* w, uint64_t digits) {
  std::memcpy(w, &digits, 8);
  unsigned char size[8];
  std::memcpy(size, &digits, 8);
  return w + size[7];
}

// Adds n (0 to 9) to the number of the digits, which stays below 10^8: in a register, each digit a byte.
void add_to(Digits& d, unsigned n) {
  constexpr uint64_t kZeros = 0x3030303030303030;
  const unsigned shift = static_cast<unsigned>(8 * (8 - d.size));
  // The digit values, the least significant digit in the lowest byte.
  uint64_t r = (__builtin_bswap64(d.word) >> shift) - (kZeros >> shift) + n;
  // Each byte of 10 or more carries into the next one up: +246 makes it pass 255 and carry, and the bytes
  // that do not take 246 back.
  r += 0xF6F6F6F6F6F6F6F6;
  r -= ((r & 0x8080808080808080) >> 7) * 246;
  const size_t size = r == 0 ? 1 : static_cast<size_t>(8 - __builtin_clzll(r) / 8);
  d.size = std::max(d.size, size);
  const unsigned out = static_cast<unsigned>(8 * (8 - d.size));
  d.word = __builtin_bswap64((r + (kZeros >> out)) << out);
}

// Into room for eight characters.
char* put_digits(char* w, const Digits& d) {
  std::memcpy(w, &d.word, 8);
  return w + d.size;
}

// Whether a byte goes into a JSON string as it is (no escape, no second byte).
constexpr auto kPlain = [] {
  std::array<bool, 256> table{};
  for (size_t b = 0x20; b < 0x80; ++b) table[b] = b != '"' && b != '\\';
  return table;
}();

bool plain(std::string_view text) {
  // Eight bytes at a time: none from 0x80 up, none below 0x20, none a quote or a backslash.
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  const auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    if (((v & kHighs) | ((v - kOnes * 0x20) & ~v & kHighs) | has_zero(v ^ (kOnes * '"')) |
         has_zero(v ^ (kOnes * '\\'))) != 0)
      return false;
  }
  for (; i < text.size(); ++i) {
    if (!kPlain[static_cast<unsigned char>(text[i])]) return false;
  }
  return true;
}

// A text as a JSON string, in parts of a size that the sink takes at once.
void write_string(Sink& sink, std::string_view text) {
  if (text.size() < Sink::kMostRoom - 2 && plain(text)) {
    char* w = sink.room(text.size() + 2);
    *w++ = '"';
    w = put(w, text);
    *w++ = '"';
    sink.done(w);
    return;
  }
  std::string quoted;
  append_json_string(quoted, text);
  sink.append(quoted);
}

}  // namespace

// ---- The log of the walk's reports ----
//
//   'S' offset, empty, title                      a section
//   'H' depth, offset, table, name                a heading (table: it carries its table's entries)
//   'F' bytes, has_interp, text, value            the field of the heading before it
//   'E' table, depth, offset, width, stem, bytes  a run of entries
// Numbers are 32 or 64 bits in the machine's order, texts a 32-bit length and their bytes.

namespace {

void log_u8(std::string& log, unsigned v) {
  log.push_back(static_cast<char>(v));
}

void log_u32(std::string& log, uint32_t v) {
  log.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void log_i64(std::string& log, int64_t v) {
  log.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void log_text(std::string& log, std::string_view text) {
  log_u32(log, static_cast<uint32_t>(text.size()));
  log.append(text);
}

class Cursor {
 public:
  explicit Cursor(std::string_view log) : log_(log) {}
  bool done() const { return at_ >= log_.size(); }
  char peek() const { return log_[at_]; }
  unsigned u8() { return static_cast<unsigned char>(log_[at_++]); }
  uint32_t u32() {
    uint32_t v;
    std::memcpy(&v, log_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  int64_t i64() {
    int64_t v;
    std::memcpy(&v, log_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::string_view text() {
    const size_t n = u32();
    std::string_view t = log_.substr(at_, n);
    at_ += n;
    return t;
  }

 private:
  std::string_view log_;
  size_t at_ = 0;
};

// A field as the log keeps it.
struct LoggedField {
  std::string_view bytes;
  bool has_interp = false;
  std::string_view text;
  kvfile::Value value;
  std::vector<int32_t> numbers;
};

void read_field(Cursor& c, LoggedField& f) {
  f.bytes = c.text();
  f.has_interp = c.u8() != 0;
  f.text = c.text();
  f.value = {};
  f.value.type = static_cast<kvfile::ValueType>(c.u8());
  f.value.number = c.i64();
  f.value.base = static_cast<int>(c.u32());
  f.value.time.high = c.u32();
  f.value.time.low = c.u32();
  f.value.channels = c.u8() != 0;
  f.value.text = c.text();
  f.numbers.resize(c.u32());
  for (int32_t& n : f.numbers) n = static_cast<int32_t>(c.u32());
  f.value.numbers = f.numbers;
}

void read_entries(Cursor& c, kvfile::Entries& e) {
  e.table = static_cast<kvfile::Table>(c.u8());
  e.depth = static_cast<int>(c.u32());
  e.offset = c.u32();
  e.width = static_cast<int>(c.u32());
  e.stem = c.text();
  const std::string_view bytes = c.text();
  e.bytes = {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  e.count = static_cast<int>(e.size());
}

}  // namespace

// The interpretation as the "text": the listing's lines of it without the blanks they end in. A line that
// goes on under the first word of the one before and holds nothing (a list of names that breaks its line
// after the last name) is no line of the text.
void JsonOutput::text_of(const kvfile::Field& f) {
  text_.clear();
  const std::span<const kvfile::InterpLine> lines = layout_.lay_out(f.statements);
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k].text;
    if (k != 0 && !lines[k].marked && line.empty()) continue;
    if (k != 0) text_ += '\n';
    const size_t end = line.find_last_not_of(' ');
    text_.append(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
  }
}

namespace {

void append_number(std::string& out, int64_t v) {
  char digits[24];
  out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
}

// The value of a field as JSON, with its "channels" when it is a channel word or channel numbers.
void append_value(std::string& out, const kvfile::Value& v) {
  using kvfile::ValueType;
  if (v.type == ValueType::kNone) return;
  out += ", \"value\": ";
  switch (v.type) {
    case ValueType::kNone:
      break;
    case ValueType::kUnsigned:
    case ValueType::kCode:
    case ValueType::kSigned:
    case ValueType::kChannelWord:
      append_number(out, v.number);
      break;
    case ValueType::kString:
      append_json_string(out, v.text);
      break;
    case ValueType::kTime:
    case ValueType::kRelativeTime:
      out += kvfile::nanoseconds(v.time, v.type == ValueType::kRelativeTime);
      break;
    case ValueType::kDate:
      out += '"' + kvfile::iso_date(static_cast<uint32_t>(v.number)) + '"';
      break;
    case ValueType::kNumbers:
      out += '[';
      for (size_t k = 0; k < v.numbers.size(); ++k) {
        if (k != 0) out += ", ";
        append_number(out, v.numbers[k]);
      }
      out += ']';
      break;
  }
  if (v.type == ValueType::kChannelWord || (v.type == ValueType::kNumbers && v.channels)) {
    out += ", \"channels\": [";
    const std::vector<int> channels = kvfile::channels_of(v);
    for (size_t k = 0; k < channels.size(); ++k) {
      if (k != 0) out += ", ";
      append_number(out, channels[k]);
    }
    out += ']';
  }
}

// The document written node by node: the nodes still open, and whether each has fields yet.
class Document {
 public:
  explicit Document(Sink& sink) : sink_(sink) {}

  // Closes the nodes that one at `depth` follows and begins it, up to its name: into room of 64 characters
  // and two for each open node.
  char* begin_node(char* w, int depth) {
    while (!open_.empty() && open_.back().first >= depth) {
      w = put(w, open_.back().second ? "]}" : "}");
      open_.pop_back();
    }
    if (!open_.empty()) {
      if (!open_.back().second) {
        w = put(w, ", \"fields\": [");
        open_.back().second = true;
      } else {
        w = put(w, ", ");
      }
    } else if (any_) {
      w = put(w, ", ");
    }
    any_ = true;
    return put(w, "\n{\"name\": ");
  }

  // A node: its name, offset and bytes, its text (null without one), and what follows the text (written
  // by the caller before the next node).
  void node(int depth, std::string_view name, uint32_t offset, std::string_view bytes,
            const std::string* text, std::string_view rest) {
    char* w = begin_node(sink_.room(64 + 2 * open_.size()), depth);
    sink_.done(w);
    write_string(sink_, name);
    std::string head = ", \"offset\": ";
    append_number(head, offset);
    head += ", \"bytes\": \"";
    sink_.append(head);
    for (std::string_view left = bytes; !left.empty();) {
      const size_t part = std::min(left.size(), Sink::kMostRoom / 2);
      w = sink_.room(2 * part);
      for (char c : left.substr(0, part)) {
        std::memcpy(w, kHexPairs[static_cast<unsigned char>(c)].data(), 2);
        w += 2;
      }
      sink_.done(w);
      left.remove_prefix(part);
    }
    sink_.append("\", \"text\": ");
    if (text == nullptr) {
      sink_.append("null");
    } else {
      write_string(sink_, *text);
    }
    sink_.append(rest);
    open_.emplace_back(depth, false);
  }

  // The lines of a run of entries, the most common nodes: each written in one room of a fixed size.
  // `digits` are those of the run's entries when its table's heading has made them.
  void entry_lines(const kvfile::Entries& e, const RunDigits& digits) {
    const size_t n = e.size();
    if (n == 0) return;
    if (e.stem.size() > 32 || open_.size() > 32 || !plain(e.stem)) return entry_lines_slowly(e);
    const size_t width = static_cast<size_t>(e.width);
    uint32_t offset = e.offset;
    // The line's number and offset count up in their digits (on a little-endian machine, below 10^8).
    const bool count = std::endian::native == std::endian::little && offset + e.bytes.size() < 100000000;
    Digits number = digits_of(1), at = count ? digits_of(0) : Digits{};
    if (count) {
      char text[16] = {};
      at.size = static_cast<size_t>(std::to_chars(text, text + 8, offset).ptr - text);
      std::memcpy(&at.word, text, 8);
    }
    const unsigned char* b = e.bytes.data();
    const uint64_t* words = digits.of == e.bytes.data() && digits.count == n ? digits.words.data() : nullptr;
    // What every line but the first begins with, up to its number: copied in one piece of a fixed size.
    char prefix[64] = {};
    const size_t prefix_size =
        static_cast<size_t>(put(put(put(prefix, "}, \n{\"name\": \""), e.stem), "_") - prefix);
    for (size_t first = 0; first < n; first += 3) {
      const size_t k = std::min<size_t>(3, n - first);
      constexpr size_t kRoom = 512;
      char* w;
      if (first == 0) {
        w = begin_node(sink_.room(kRoom + 2 * open_.size()), e.depth);
        w = put(put(put(w, "\""), e.stem), "_");
      } else {
        w = sink_.room(kRoom);
        std::memcpy(w, prefix, sizeof prefix);
        w += prefix_size;
      }
      w = count ? put_digits(w, number) : put_number(w, static_cast<uint32_t>(first + 1));
      w = put(w, "\", \"offset\": ");
      w = count ? put_digits(w, at) : put_number(w, offset);
      w = put(w, ", \"bytes\": \"");
      // Most lines hold three entries of two bytes: a hexadecimal text of a fixed size.
      w = k * width == 6 ? put_hex(w, b, 6) : put_hex(w, b, k * width);
      w = put(w, "\", \"text\": null, \"values\": [");
      if (words != nullptr) {
        for (size_t j = 0; j < k; ++j) {
          if (j != 0) w = put(w, ", ");
          w = put_packed(w, words[first + j]);
        }
      } else {
        for (size_t j = 0; j < k; ++j) {
          if (j != 0) w = put(w, ", ");
          w = put_number(w, width == 1 ? b[j] : uint32_t{b[2 * j]} << 8 | b[2 * j + 1]);
        }
      }
      *w++ = ']';
      sink_.done(w);
      b += k * width;
      offset += static_cast<uint32_t>(k * width);
      if (count) {
        add_to(number, 3);
        add_to(at, static_cast<unsigned>(k * width));
      }
    }
    open_.emplace_back(e.depth, false);
  }

  // The same for names that need escapes or room of their own.
  void entry_lines_slowly(const kvfile::Entries& e) {
    const size_t n = e.size();
    const size_t width = static_cast<size_t>(e.width);
    uint32_t offset = e.offset;
    for (size_t first = 0; first < n; first += 3) {
      const size_t k = std::min<size_t>(3, n - first);
      uint32_t values[3];
      for (size_t j = 0; j < k; ++j) values[j] = e.value(first + j);
      const std::string_view bytes(reinterpret_cast<const char*>(e.bytes.data()) + first * width, k * width);
      std::string rest;
      for (size_t j = 0; j < k; ++j) {
        rest += j == 0 ? ", \"values\": [" : ", ";
        append_number(rest, values[j]);
      }
      rest += ']';
      node(e.depth, std::string(e.stem) + "_" + std::to_string(first + 1), offset, bytes, nullptr, rest);
      offset += static_cast<uint32_t>(k * width);
    }
  }

  void end() {
    while (!open_.empty()) {
      sink_.append(open_.back().second ? "]}" : "}");
      open_.pop_back();
    }
    sink_.append("]}\n");
  }

 private:
  Sink& sink_;
  std::vector<std::pair<int, bool>> open_;  // the depth of each open node and whether it has fields
  bool any_ = false;
};

// The "entries" of a table whose heading at `depth` the cursor has just passed (its field too): the values
// of its runs of entries, or of the time stamps of its fields. The digits of a run's entries are left in
// `digits` for its lines.
void write_entries(Sink& sink, Cursor c, int depth, RunDigits& run) {
  sink.append(", \"entries\": [");
  bool any = false;
  LoggedField f;
  while (!c.done()) {
    const char kind = static_cast<char>(c.u8());
    if (kind == 'S') break;
    if (kind == 'H') {
      if (static_cast<int>(c.u32()) <= depth) break;
      c.u32();
      c.u8();
      c.text();
    } else if (kind == 'F') {
      read_field(c, f);
      if (f.value.type == kvfile::ValueType::kTime || f.value.type == kvfile::ValueType::kRelativeTime) {
        if (any) sink.append(", ");
        sink.append(kvfile::nanoseconds(f.value.time, f.value.type == kvfile::ValueType::kRelativeTime));
        any = true;
      }
    } else {
      kvfile::Entries e;
      read_entries(c, e);
      if (e.depth <= depth) break;
      // Many numbers to one room: ", " and at most five digits each, eight characters to spare.
      constexpr size_t kPart = Sink::kMostRoom / 8 - 2;
      const size_t n = e.size();
      if (run.words.size() < n) run.words.resize(n);
      uint64_t* digits = run.words.data();
      run.of = e.bytes.data();
      run.count = n;
      const unsigned char* b = e.bytes.data();
      if (e.width == 1) {
        for (size_t k = 0; k < n; ++k) digits[k] = packed_digits(b[k]);
      } else {
        for (size_t k = 0; k < n; ++k) digits[k] = packed_digits(uint32_t{b[2 * k]} << 8 | b[2 * k + 1]);
      }
      for (size_t k = 0; k < n;) {
        const size_t end = std::min(n, k + kPart);
        char* w = sink.room(7 * (end - k) + 8);
        if (!any) {
          w = put_packed(w, digits[k++]);
          any = true;
        }
        for (; k < end; ++k) w = put_packed(put(w, ", "), digits[k]);
        sink.done(w);
      }
    }
  }
  sink.append("]");
}

}  // namespace

void JsonOutput::section(kvfile::Section, std::string_view title, uint32_t offset, bool empty) {
  log_u8(log_, 'S');
  log_u32(log_, offset);
  log_u8(log_, empty ? 1 : 0);
  log_text(log_, title);
}

void JsonOutput::heading(const kvfile::Heading& h) {
  log_u8(log_, 'H');
  log_u32(log_, static_cast<uint32_t>(h.depth));
  log_u32(log_, h.offset);
  log_u8(log_, kvfile::is_table(h.tag.id) ? 1 : 0);
  log_text(log_, h.name);
}

void JsonOutput::field(const kvfile::Field& f) {
  log_u8(log_, 'F');
  log_text(log_, {reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()});
  log_u8(log_, f.has_interp() ? 1 : 0);
  if (f.has_interp()) text_of(f);
  log_text(log_, f.has_interp() ? std::string_view(text_) : std::string_view());
  log_u8(log_, static_cast<unsigned>(f.value.type));
  log_i64(log_, f.value.number);
  log_u32(log_, static_cast<uint32_t>(f.value.base));
  log_u32(log_, f.value.time.high);
  log_u32(log_, f.value.time.low);
  log_u8(log_, f.value.channels ? 1 : 0);
  log_text(log_, f.value.text);
  log_u32(log_, static_cast<uint32_t>(f.value.numbers.size()));
  for (int32_t n : f.value.numbers) log_u32(log_, static_cast<uint32_t>(n));
}

void JsonOutput::entries(const kvfile::Entries& e) {
  log_u8(log_, 'E');
  log_u8(log_, static_cast<unsigned>(e.table));
  log_u32(log_, static_cast<uint32_t>(e.depth));
  log_u32(log_, e.offset);
  log_u32(log_, static_cast<uint32_t>(e.width));
  log_text(log_, e.stem);
  log_text(log_, {reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size()});
}

void JsonOutput::write(const std::string& input_name, int version, Sink& sink) const {
  std::string head = "{\"input\": ";
  if (is_utf8(input_name)) {
    head += '"';
    for (char c : input_name) append_escaped(head, c);
    head += '"';
  } else {
    append_json_string(head, input_name);
  }
  head += ", \"version\": " + std::to_string(version) + ", \"fields\": [";
  sink.append(head);

  Document document(sink);
  Cursor c(log_);
  LoggedField f;
  std::string text;
  std::string rest;
  RunDigits digits;  // of the entries of the last table heading
  while (!c.done()) {
    const char kind = static_cast<char>(c.u8());
    if (kind == 'S') {
      const uint32_t offset = c.u32();
      const bool empty = c.u8() != 0;
      const std::string title(c.text());
      text = "Empty";
      document.node(0, title, offset, {}, empty ? &text : nullptr, {});
    } else if (kind == 'H') {
      const int depth = static_cast<int>(c.u32());
      const uint32_t offset = c.u32();
      const bool table = c.u8() != 0;
      const std::string_view name = c.text();
      const bool has_field = !c.done() && c.peek() == 'F';
      if (has_field) {
        c.u8();
        read_field(c, f);
      }
      rest.clear();
      if (has_field) append_value(rest, f.value);
      if (has_field && f.has_interp) text = f.text;
      document.node(depth, name, offset, has_field ? f.bytes : std::string_view(),
                    has_field && f.has_interp ? &text : nullptr, rest);
      digits.of = nullptr;
      if (table) write_entries(sink, c, depth, digits);
    } else if (kind == 'F') {
      read_field(c, f);  // a field has its heading before it: none comes here
    } else {
      kvfile::Entries e;
      read_entries(c, e);
      document.entry_lines(e, digits);
    }
  }
  document.end();
}

}  // namespace kvfile

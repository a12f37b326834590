// The JSON tree of a measurement file: every listing line that carries a name is a node, in the order of
// the listing; a node's "fields" are the named lines one level deeper that follow it.
//
//   {"input": "<name>", "version": <file version>, "fields": [ node, ... ]}
//   node: {"name": "...", "offset": <int>, "bytes": "<hex>", "text": "..." or null,
//          "values": [<int>, ...] (entry lines only), "fields": [ node, ... ] (when deeper lines follow)}
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "mfconv/conversion.h"

namespace mfconv {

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

JsonOutput::JsonOutput(const std::string& input_name, int version, Sink& sink) : sink_(sink) {
  std::string head = "{\"input\": ";
  if (is_utf8(input_name)) {
    head += '"';
    for (char c : input_name) append_escaped(head, c);
    head += '"';
  } else {
    append_json_string(head, input_name);
  }
  head += ", \"version\": " + std::to_string(version) + ", \"fields\": [";
  sink_.append(head);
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

// The two decimal digits of each number below 100.
constexpr auto kDecimalPairs = [] {
  std::array<std::array<char, 2>, 100> table{};
  for (size_t n = 0; n < table.size(); ++n)
    table[n] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  return table;
}();

// The five decimal digits of a number below 100000, leading zeros and all, as the bytes of a word from its
// lowest byte up (the order they stand in memory on a little-endian machine).
uint64_t five_digits(uint32_t v) {
  const uint32_t low = v % 10000;
  uint16_t high_pair = 0, low_pair = 0;
  std::memcpy(&high_pair, kDecimalPairs[low / 100].data(), 2);
  std::memcpy(&low_pair, kDecimalPairs[low % 100].data(), 2);
  return uint64_t{'0' + v / 10000} | uint64_t{high_pair} << 8 | uint64_t{low_pair} << 24;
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

// The head of a node whose name is plain, up to the hex digits of its bytes (its string still open):
// into room for it.
char* put_head(char* w, std::string_view name, uint32_t offset, std::string_view bytes) {
  *w++ = '"';
  w = put(w, name);
  w = put(w, "\", \"offset\": ");
  w = put_number(w, offset);
  w = put(w, ", \"bytes\": \"");
  for (char c : bytes) {
    std::memcpy(w, kHexPairs[static_cast<unsigned char>(c)].data(), 2);
    w += 2;
  }
  return w;
}

// The values of a node, none when there are none: into room for them.
char* put_values(char* w, std::span<const uint32_t> values) {
  if (values.empty()) return w;
  w = put(w, ", \"values\": [");
  for (size_t k = 0; k < values.size(); ++k) {
    if (k != 0) w = put(w, ", ");
    w = put_number(w, values[k]);
  }
  *w++ = ']';
  return w;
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

void JsonOutput::field(const Field& f) {
  node(f.depth, f.name, f.offset, f.bytes, f.has_text ? &f.text : nullptr, f.values);
}

// A line of entries, the most common node: written as node() writes a node with no text, in one room of a
// fixed size.
void JsonOutput::entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                               std::span<const uint32_t> values) {
  constexpr size_t kRoom = 512;
  if (name.size() > 32 || bytes.size() > 8 || values.size() > 3 || open_.size() > 32 || !plain(name)) {
    node(depth, name, offset, bytes, nullptr, values);
    return;
  }
  char* w = sink_.room(kRoom);
  w = begin_node(w, depth);
  w = put_head(w, name, offset, bytes);
  w = put(w, "\", \"text\": null");
  w = put_values(w, values);
  sink_.done(w);
  open_.emplace_back(depth, false);
}

char* JsonOutput::begin_node(char* w, int depth) {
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

void JsonOutput::node(int depth, std::string_view name, uint32_t offset, std::string_view bytes,
                      const std::string* text, std::span<const uint32_t> values) {
  // Close the nodes that this one follows at its own depth or above, and begin it.
  constexpr size_t kHead = 64;  // closing brackets, the separator and the node's keys up to its name
  const size_t head = kHead + 2 * open_.size();
  // Most nodes are small and their texts plain: the node goes in at once.
  const size_t most =
      64 + name.size() + 2 * bytes.size() + (text == nullptr ? 0 : text->size()) + 12 * values.size();
  const bool at_once = head + most <= Sink::kMostRoom && plain(name) && (text == nullptr || plain(*text));
  char* w = begin_node(sink_.room(at_once ? head + most : head), depth);
  if (at_once) {
    w = put_head(w, name, offset, bytes);
    if (text != nullptr) {
      w = put(w, "\", \"text\": \"");
      w = put(w, *text);
      *w++ = '"';
    } else {
      w = put(w, "\", \"text\": null");
    }
    w = put_values(w, values);
    sink_.done(w);
    open_.emplace_back(depth, false);
    return;
  }
  sink_.done(w);
  write_string(sink_, name);

  w = sink_.room(kHead);
  w = put(w, ", \"offset\": ");
  w = std::to_chars(w, w + 12, offset).ptr;
  w = put(w, ", \"bytes\": \"");
  sink_.done(w);
  for (std::string_view rest = bytes; !rest.empty();) {
    const size_t part = std::min(rest.size(), Sink::kMostRoom / 2);
    w = sink_.room(2 * part);
    for (char c : rest.substr(0, part)) {
      std::memcpy(w, kHexPairs[static_cast<unsigned char>(c)].data(), 2);
      w += 2;
    }
    sink_.done(w);
    rest.remove_prefix(part);
  }
  w = sink_.room(kHead);
  w = put(w, "\", \"text\": ");
  if (text == nullptr) {
    w = put(w, "null");
    sink_.done(w);
  } else {
    sink_.done(w);
    write_string(sink_, *text);
  }
  if (!values.empty()) {
    w = sink_.room(kHead);
    w = put(w, ", \"values\": [");
    sink_.done(w);
    constexpr size_t kPart = Sink::kMostRoom / 16;  // ", " and at most ten digits each
    for (size_t i = 0; i < values.size(); i += kPart) {
      const size_t end = std::min(values.size(), i + kPart);
      w = sink_.room(12 * (end - i) + 1);
      for (size_t k = i; k < end; ++k) {
        if (k != 0) w = put(w, ", ");
        w = std::to_chars(w, w + 10, values[k]).ptr;
      }
      sink_.done(w);
    }
    w = sink_.room(1);
    *w++ = ']';
    sink_.done(w);
  }
  open_.emplace_back(depth, false);
}

void JsonOutput::end_document() {
  while (!open_.empty()) {
    sink_.append(open_.back().second ? "]}" : "}");
    open_.pop_back();
  }
  sink_.append("]}\n");
}

}  // namespace mfconv

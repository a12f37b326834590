// The JSON tree of a measurement file: every listing line that carries a name is a node, in the order of
// the listing; a node's "fields" are the named lines one level deeper that follow it.
//
//   {"input": "<name>", "version": <file version>, "fields": [ node, ... ]}
//   node: {"name": "...", "offset": <int>, "bytes": "<hex>", "text": "..." or null,
//          "values": [<int>, ...] (entry lines only), "fields": [ node, ... ] (when deeper lines follow)}
#include <charconv>

#include "mfconv/conversion.h"

namespace mfconv {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_number(std::string& out, uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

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
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      append_escaped(out, c);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  out += '"';
}

JsonOutput::JsonOutput(const std::string& input_name) : input_name_(input_name) {}

void JsonOutput::field(const Field& f) {
  // Close the nodes that this one follows at its own depth or above.
  while (!open_.empty() && open_.back().first >= f.depth) {
    doc_ += open_.back().second ? "]}" : "}";
    open_.pop_back();
  }
  if (!open_.empty()) {
    if (!open_.back().second) {
      doc_ += ", \"fields\": [";
      open_.back().second = true;
    } else {
      doc_ += ", ";
    }
  } else if (any_) {
    doc_ += ", ";
  }
  any_ = true;
  doc_ += "\n{\"name\": ";
  append_json_string(doc_, f.name);
  doc_ += ", \"offset\": ";
  append_number(doc_, f.offset);
  doc_ += ", \"bytes\": \"";
  for (char c : f.bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    doc_ += kHexDigits[b >> 4];
    doc_ += kHexDigits[b & 15];
  }
  doc_ += "\", \"text\": ";
  if (f.has_text) {
    append_json_string(doc_, f.text);
  } else {
    doc_ += "null";
  }
  if (!f.values.empty()) {
    doc_ += ", \"values\": [";
    for (size_t i = 0; i < f.values.size(); ++i) {
      if (i != 0) doc_ += ", ";
      append_number(doc_, f.values[i]);
    }
    doc_ += ']';
  }
  open_.emplace_back(f.depth, false);
}

std::string JsonOutput::document(int version) {
  while (!open_.empty()) {
    doc_ += open_.back().second ? "]}" : "}";
    open_.pop_back();
  }
  // The head holds the version, which the walk knows only once the header is read.
  std::string head = "{\"input\": ";
  if (is_utf8(input_name_)) {
    head += '"';
    for (char c : input_name_) append_escaped(head, c);
    head += '"';
  } else {
    append_json_string(head, input_name_);
  }
  head += ", \"version\": " + std::to_string(version) + ", \"fields\": [";
  std::string document;
  document.reserve(head.size() + doc_.size() + 4);
  document += head;
  document += doc_;
  document += "]}\n";
  doc_.clear();
  return document;
}

}  // namespace mfconv

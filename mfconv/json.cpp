// The JSON tree of a measurement file: every listing line that carries a name is a node, in the order of
// the listing; a node's "fields" are the named lines one level deeper that follow it.
//
//   {"input": "<name>", "version": <file version>, "fields": [ node, ... ]}
//   node: {"name": "...", "offset": <int>, "bytes": "<hex>", "text": "..." or null,
//          "values": [<int>, ...] (entry lines only), "fields": [ node, ... ] (when deeper lines follow)}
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

JsonOutput::JsonOutput(const std::string& input_name) {
  doc_ = "{\"input\": ";
  if (is_utf8(input_name)) {
    doc_ += '"';
    for (char c : input_name) append_escaped(doc_, c);
    doc_ += '"';
  } else {
    append_json_string(doc_, input_name);
  }
  // The version (0 to 4, one digit) is known once the header is read: its place is kept.
  doc_ += ", \"version\": ";
  version_at_ = doc_.size();
  doc_ += "0, \"fields\": [";
  doc_.reserve(kPiece + kPiece / 8);
}

namespace {

// Writes into room that the caller has made.
char* put(char* w, std::string_view text) {
  std::memcpy(w, text.data(), text.size());
  return w + text.size();
}

// Whether the text goes into a JSON string as it is (no escape, no second byte).
bool plain(std::string_view text) {
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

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

  // The node is written in place, into room for the most it can take.
  const bool plain_name = plain(f.name);
  const bool plain_text = f.has_text && plain(f.text);
  size_t room = 128 + 2 * f.bytes.size() + 12 * f.values.size() + (plain_name ? f.name.size() : 0) +
                (plain_text ? f.text.size() : 0);
  size_t at = doc_.size();
  doc_.resize(at + room);
  char* w = doc_.data() + at;
  w = put(w, "\n{\"name\": ");
  if (plain_name) {
    *w++ = '"';
    w = put(w, f.name);
    *w++ = '"';
  } else {
    doc_.resize(static_cast<size_t>(w - doc_.data()));
    append_json_string(doc_, f.name);
    at = doc_.size();
    doc_.resize(at + room);
    w = doc_.data() + at;
  }
  w = put(w, ", \"offset\": ");
  w = std::to_chars(w, w + 12, f.offset).ptr;
  w = put(w, ", \"bytes\": \"");
  for (char c : f.bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    *w++ = kHexDigits[b >> 4];
    *w++ = kHexDigits[b & 15];
  }
  w = put(w, "\", \"text\": ");
  if (!f.has_text) {
    w = put(w, "null");
  } else if (plain_text) {
    *w++ = '"';
    w = put(w, f.text);
    *w++ = '"';
  } else {
    doc_.resize(static_cast<size_t>(w - doc_.data()));
    append_json_string(doc_, f.text);
    at = doc_.size();
    doc_.resize(at + room);
    w = doc_.data() + at;
  }
  if (!f.values.empty()) {
    w = put(w, ", \"values\": [");
    for (size_t i = 0; i < f.values.size(); ++i) {
      if (i != 0) w = put(w, ", ");
      w = std::to_chars(w, w + 10, f.values[i]).ptr;
    }
    *w++ = ']';
  }
  doc_.resize(static_cast<size_t>(w - doc_.data()));
  open_.emplace_back(f.depth, false);
  // The document grows in pieces: no piece is copied again as it grows.
  if (doc_.size() >= kPiece) {
    pieces_.push_back(std::move(doc_));
    doc_.clear();
    doc_.reserve(kPiece + kPiece / 8);
  }
}

std::vector<std::string> JsonOutput::document(int version) {
  while (!open_.empty()) {
    doc_ += open_.back().second ? "]}" : "}";
    open_.pop_back();
  }
  doc_ += "]}\n";
  pieces_.push_back(std::move(doc_));
  pieces_.front()[version_at_] = static_cast<char>('0' + version);
  return std::move(pieces_);
}

}  // namespace mfconv

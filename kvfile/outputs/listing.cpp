#include "kvfile/outputs/listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "kvfile/error.h"

namespace kvfile {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The two hexadecimal digits of each byte.
constexpr auto kHexPairs = [] {
  std::array<std::array<char, 2>, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
  return table;
}();

// The eight binary digits of each byte, most significant first.
constexpr auto kByteDigits = [] {
  std::array<std::array<char, 8>, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    for (size_t i = 0; i < 8; ++i) table[b][i] = (b >> (7 - i)) & 1 ? '1' : '0';
  }
  return table;
}();

// Where the entries of a status table end: three to a line, at the columns 28, 45 and 62.
constexpr int kStatusEnds[] = {45, 62, 0};

// The fields whose bytes are not shown as hexadecimal pairs once they are read. A disassembler's second
// flags byte is read after the first is shown.
constexpr struct {
  Id id;
  Show show;
} kShows[] = {
    {Id::kQualChannels, Show::kBits},        {Id::kQualLevels, Show::kBits},
    {Id::kViewChannels, Show::kChannelBits}, {Id::kStampPrefix, Show::kHexEach},
    {Id::kChannelDelays, Show::kHexLine},    {Id::kDisaFlags, Show::kHexLine},
    {Id::kLineOrder, Show::kHexBeside},
};

}  // namespace

Show show_of(Id id) {
  for (const auto& row : kShows) {
    if (row.id == id) return row.show;
  }
  return Show::kHex;
}

Listing::Listing(std::streambuf& out, std::string output_name)
    : out_(&out), output_name_(std::move(output_name)) {}

// The listing is built in text_: finished lines, then the line being built. Every character goes in
// through room_for or append, every line ends in end_line, and every byte goes out through flush.

void Listing::send() {
  if (!flush()) kvfile::fail_on(output_name_, "Write error", kvfile::ErrorKind::kWrite);
}

bool Listing::flush() {
  const size_t n = length_;
  length_ = 0;
  if (!output_on_) return false;
  if (n == 0) return true;
  if (static_cast<size_t>(out_->sputn(text_.data(), static_cast<std::streamsize>(n))) == n) return true;
  output_on_ = false;
  return false;
}

// The place for n more characters of the listing, n at most kTextCapacity: a buffer without room for them
// goes out first. The caller writes them there and adds n to length_.
char* Listing::room_for(size_t n) {
  if (n > kTextCapacity - length_) send();
  return text_.data() + length_;
}

void Listing::append(const char* text, size_t n) {
  while (n > kTextCapacity - length_) {  // a text longer than the room left goes in in pieces
    const size_t part = kTextCapacity - length_;
    std::memcpy(text_.data() + length_, text, part);
    length_ = kTextCapacity;
    send();
    text += part;
    n -= part;
  }
  std::memcpy(text_.data() + length_, text, n);
  length_ += n;
}

// A line of the listing is finished: its newline goes in, and once the buffer holds kSendLength characters
// they go out together.
void Listing::end_line() {
  *room_for(1) = '\n';
  if (++length_ >= kSendLength) send();
  column_ = 0;
}

// Text that holds no newline: the column grows by its length.
void Listing::put_run(const char* text, size_t n) {
  append(text, n);
  column_ += static_cast<int>(n);
}

void Listing::move_to(int column) {
  if (column < 0 || column_ == column) return;
  if (column_ > column) end_line();
  const size_t n = static_cast<size_t>(column - column_);
  column_ = column;
  static constexpr char kBlanks[] = "                                                                ";
  constexpr size_t kMany = sizeof kBlanks - 1;
  if (n <= kMany) {
    std::memcpy(room_for(kMany), kBlanks, kMany);  // all of them, in one copy of a fixed size; n count
  } else {
    std::memset(room_for(n), ' ', n);
  }
  length_ += n;
}

void Listing::put_text(std::string_view text) {
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
    put_run(text.data(), nl);
    end_line();
  }
  if (!text.empty()) put_run(text.data(), text.size());
}

void Listing::put_at(int column, std::string_view text) {
  move_to(column);
  put_text(text);
}

void Listing::put_char(char c) {
  if (c == '\n') {
    end_line();
  } else {
    *room_for(1) = c;
    ++length_;
    ++column_;
  }
}

// The offset column: at least six lowercase hexadecimal digits.
void Listing::put_offset(uint32_t offset) {
  const size_t n = offset < 0x1000000 ? 6 : offset < 0x10000000 ? 7 : 8;
  column_ += static_cast<int>(n);
  char* digits = room_for(n);
  length_ += n;
  size_t pairs = n / 2;
  if (n % 2 != 0) *digits++ = kHexDigits[offset >> 24];
  while (pairs-- > 0) {
    std::memcpy(digits, kHexPairs[(offset >> (8 * pairs)) & 0xFF].data(), 2);
    digits += 2;
  }
}

void Listing::bits(uint32_t value, int n) {
  if (n <= 0) return;
  if (n > 32) n = 32;
  column_ += n;
  // The 32 digits of the value, of which the last n are wanted: 32 characters go in from the first wanted
  // one, in one copy of a fixed size, and n of them count (the rest lies in the room past the text).
  char digits[64] = {};
  for (size_t i = 0; i < 4; ++i)
    std::memcpy(digits + 8 * i, kByteDigits[(value >> (24 - 8 * i)) & 0xFF].data(), 8);
  std::memcpy(room_for(32), digits + 32 - n, 32);
  length_ += static_cast<size_t>(n);
}

void Listing::headings() {
  put_at(0, "Offset");
  put_at(7, "Field-Name");
  put_at(28, "Contents");
  put_at(46, "--> Interpretation");
  put_at(0, "\n");
}

// ---- The reports ----

void Listing::heading(const Heading& h) {
  line_head(h.name, h.depth, h.offset);
}

void Listing::line_head(std::string_view name, int depth, uint32_t offset) {
  move_to(0);
  put_offset(offset);
  move_to(kNameColumn + 2 * depth);
  put_text(name);
}

void Listing::section(Section which, std::string_view title, uint32_t offset, bool empty) {
  line_head(title, 0, offset);
  if (!empty) return;
  // The empty measurements show their marker in the interpretation column, the empty settings in the
  // contents column.
  if (which == kSettings) {
    put_at(kContentsColumn, "--> Empty\n\n");
  } else {
    put_at(kInterpColumn, "Empty\n\n");
  }
}

void Listing::end_section() {
  put_char('\n');
  put_char('\n');
}

// A line of the interpretation: the first one after the contents (at 46, or one blank past them), a marked
// one at 46 with its own marker, the others at 50.
void Listing::interp_line(std::string_view line, bool marked, bool first) {
  if (first) {
    move_to(column_ < kInterpColumn ? kInterpColumn : column_ + 1);
    put_run("--> ", 4);
  } else if (marked) {
    move_to(kInterpColumn);
    put_run("--> ", 4);
  } else {
    move_to(kWrapColumn);
  }
  put_text(line);
}

void Listing::field(const Field& f) {
  show_field(f, f.bytes);
}

// What the listing had written when the input ended in the field: the bytes shown so far with the
// interpretation said of them, then the beginning of the contents of the byte being read. Bytes shown as
// they are read are all shown; a group is shown once it is read, its contents column begun before; a
// channel-bits row has its "b" before its bytes; the others are shown once the field is read.
void Listing::cut(const Field& f) {
  const Show show = show_of(f.tag.id);
  size_t shown = 0;
  bool lead = false;
  switch (show) {
    case Show::kHexEach:  // from the contents column on, each byte as it is read
      shown = f.bytes.size();
      lead = f.bytes.empty();
      break;
    case Show::kHexLine:
      shown = f.bytes.size();
      break;
    case Show::kChannelBits:
      lead = true;
      break;
    default:
      shown = f.grouped ? f.group : 0;
      lead = f.grouped;
      break;
  }
  show_field(f, f.bytes.first(std::min(shown, f.bytes.size())));
  if (!lead) return;
  move_to(kContentsColumn);
  if (show == Show::kChannelBits) put_char('b');
}

void Listing::show_field(const Field& f, std::span<const unsigned char> bytes) {
  const std::span<const InterpLine> interp = layout_.lay_out(f.statements);
  const size_t lines = interp.size();
  const Show show = show_of(f.tag.id);
  size_t line = 0;
  // The next line of the interpretation.
  const auto next_interp = [&] {
    interp_line(interp[line].text, interp[line].marked, line == 0);
    ++line;
  };
  if (!bytes.empty()) {
    uint32_t value = 0;
    for (unsigned char b : bytes.first(std::min<size_t>(bytes.size(), 4))) value = value << 8 | b;
    const int digits = 8 * static_cast<int>(std::min<size_t>(bytes.size(), 4));
    switch (show) {
      case Show::kHex:
      case Show::kHexBeside: {
        int free_places = 6;
        for (unsigned char b : bytes) {
          if (free_places == 0) {
            if (show == Show::kHexBeside && line < lines) next_interp();
            put_char('\n');
            free_places = 6;
          }
          if (free_places == 6) {
            move_to(kContentsColumn);
          } else {
            put_char(' ');
          }
          put_run(kHexPairs[b].data(), 2);
          --free_places;
        }
        break;
      }
      case Show::kHexLine:
        move_to(kContentsColumn);
        for (size_t i = 0; i < bytes.size(); ++i) {
          if (i != 0) put_char(' ');
          put_run(kHexPairs[bytes[i]].data(), 2);
        }
        break;
      case Show::kHexEach:
        move_to(kContentsColumn);
        for (unsigned char b : bytes) {
          put_run(kHexPairs[b].data(), 2);
          put_char(' ');
        }
        break;
      case Show::kBits:
        move_to(kContentsColumn);
        bits(value, digits);
        break;
      case Show::kChannelBits:
        move_to(kContentsColumn);
        put_char('b');
        bits(value, digits);
        break;
    }
  }
  while (line < lines) next_interp();
}

void Listing::entries(const Entries& e) {
  char name[64];
  const size_t stem = std::min(e.stem.size(), sizeof name - 16);
  std::memcpy(name, e.stem.data(), stem);
  name[stem] = '_';
  const int width = 8 * e.width;
  const size_t read = e.size();
  uint32_t offset = e.offset;
  for (size_t first = 0; first < read || (first < static_cast<size_t>(e.count) && first == read);
       first += 3) {
    const char* end = std::to_chars(name + stem + 1, name + sizeof name, first + 1).ptr;
    line_head({name, static_cast<size_t>(end - name)}, e.depth, offset);
    move_to(kContentsColumn);
    const size_t k = std::min<size_t>(3, read - std::min(read, first));
    for (size_t j = 0; j < k; ++j) {
      bits(e.value(first + j), width);
      if (e.table == Table::kSamples) {
        put_char(' ');
      } else {
        move_to(kStatusEnds[j]);
      }
    }
    offset += static_cast<uint32_t>(k * static_cast<size_t>(e.width));
    if (k < 3) break;
  }
}

}  // namespace kvfile

// The listing writer: the consumer of the decoder's reports that makes mfprint's listing, a text in four
// columns:
//   0              the current offset, "%06lx"
//   7 + 2 x depth  the field name (one component of the name stack)
//   28             the contents: raw bytes in hexadecimal, or binary digits
//   46             "--> " and the interpretation (one blank past the contents when they reach 46); the
//                  lines that continue an interpretation stand at 50
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

#include "kvfile/measurement/decoder.h"
#include "kvfile/outputs/interpretation.h"

namespace kvfile {

// Columns of the listing.
constexpr int kNameColumn = 7;
constexpr int kContentsColumn = 28;
constexpr int kInterpColumn = 46;
constexpr int kWrapColumn = kInterpColumn + 4;
constexpr int kHere = -1;  // put_at's "no move"
// The listing writer keeps the listing's text in a buffer of kTextCapacity characters and writes it out
// when a line ends with kSendLength or more of them in it (or when a text does not fit).
constexpr size_t kTextCapacity = 16384;
constexpr size_t kSendLength = kTextCapacity - 1024;

// How the listing shows a field's bytes in its contents column.
enum class Show : uint8_t {
  kHex,          // hexadecimal pairs, six to a line, once the field is read
  kHexBeside,    // the same, line k of the interpretation beside line k of the contents
  kHexLine,      // hexadecimal pairs, all on one line, each shown as it is read
  kHexEach,      // each pair followed by a blank, all on one line from the contents column on, each shown
                 // as it is read
  kBits,         // binary digits of the value, eight to a byte, once the field is read
  kChannelBits,  // "b" (written before the field is read) and the binary digits of the value
};

// How the listing shows the bytes of a field of the tag.
Show show_of(Id id);

// The listing goes out through the stream buffer many lines at once; an output that takes less than all
// of it ends the walk (a kvfile::Error of kind kWrite, "<output_name> : Write error").
class Listing : public Consumer {
 public:
  // `output_name` is the name a write error gives.
  Listing(std::streambuf& out, std::string output_name);

  void section(Section which, std::string_view title, uint32_t offset, bool empty) override;
  void heading(const Heading& heading) override;
  void field(const Field& field) override;
  void entries(const Entries& entries) override;
  void end_section() override;
  void cut(const Field& field) override;

  // The column headings, a line of their own.
  void headings();
  // Ends the line being built.
  void end_line();
  // Writes out what the buffer holds; false when the output took less than all of it (or did before),
  // and the output is then off.
  bool flush();

  // The writer itself: text at a column (kHere = here; a column already passed ends the line first), the
  // contents column, a character, and the lowest n bits (1 to 32) of a value as binary digits.
  void put_at(int column, std::string_view text);
  void put_char(char c);
  void bits(uint32_t value, int n);
  int column() const { return column_; }

 private:
  void send();
  char* room_for(size_t n);
  void append(const char* text, size_t n);
  void put_run(const char* text, size_t n);
  void put_text(std::string_view text);
  void move_to(int column);
  void put_offset(uint32_t offset);
  // A line's offset and name.
  void line_head(std::string_view name, int depth, uint32_t offset);
  void interp_line(std::string_view line, bool marked, bool first);
  void show_field(const Field& f, std::span<const unsigned char> bytes);

  std::streambuf* out_;
  std::string output_name_;
  bool output_on_ = true;
  int column_ = 0;
  std::array<char, kTextCapacity> text_;  // the listing not yet written out: its first length_ characters
  size_t length_ = 0;
  InterpLayout layout_;
};

}  // namespace kvfile

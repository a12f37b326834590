/*
 * Appends big-endian fields to one growing byte string, and strips the fixed opening lines from
 * listings and error text. The wider writers split their value and pass the parts to narrower
 * ones, down to a single byte, and return the builder itself so that calls chain from left to
 * right. The patch functions write at a given offset of the same string, so a section offset in
 * the header can be set once the section's position is known.
 */
#include "tests/support/measurement_builder.h"

namespace kvtest {

MeasurementBuilder& MeasurementBuilder::byte(unsigned value) {
  bytes_.push_back(static_cast<char>(value & 0xFF));
  return *this;
}

MeasurementBuilder& MeasurementBuilder::word(unsigned value) {
  return byte(value >> 8).byte(value);
}

MeasurementBuilder& MeasurementBuilder::u24(uint32_t value) {
  // The top byte of the value is dropped: 0x12345678 is written as 34 56 78.
  return byte(value >> 16).word(value & 0xFFFF);
}

MeasurementBuilder& MeasurementBuilder::u32(uint32_t value) {
  return word(value >> 16).word(value & 0xFFFF);
}

MeasurementBuilder& MeasurementBuilder::string(std::string_view text) {
  return raw(text).byte(0);
}

MeasurementBuilder& MeasurementBuilder::raw(std::initializer_list<unsigned> bytes) {
  for (unsigned b : bytes) byte(b);
  return *this;
}

MeasurementBuilder& MeasurementBuilder::raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

MeasurementBuilder& MeasurementBuilder::fill(size_t n, unsigned value) {
  bytes_.append(n, static_cast<char>(value & 0xFF));
  return *this;
}

MeasurementBuilder& MeasurementBuilder::pad_to(size_t offset) {
  // Without the test the unsigned difference would wrap to a huge count once the data is past the
  // offset.
  if (bytes_.size() < offset) fill(offset - bytes_.size());
  return *this;
}

MeasurementBuilder& MeasurementBuilder::stamp8(uint32_t high, uint32_t low) {
  return u32(high).u32(low);
}

MeasurementBuilder& MeasurementBuilder::stamp8_count(uint64_t count) {
  // A count of 2^30 + 5 gives high 1 and low 5.
  return stamp8(static_cast<uint32_t>(count >> 30), static_cast<uint32_t>(count & 0x3FFFFFFF));
}

MeasurementBuilder& MeasurementBuilder::stamp_head(unsigned head, std::initializer_list<unsigned> rest) {
  return byte(head).raw(rest);
}

MeasurementBuilder& MeasurementBuilder::stamp_var(uint64_t magnitude, bool before, int n) {
  // n bytes after the head hold the low 8n bits of the magnitude and the head its next three; eight bytes
  // hold any 64-bit magnitude.
  unsigned count = 0;
  // 300 is above 7, but 300 >> 8 is 1, so one byte follows the head: 11 2C. A magnitude up to 7
  // fits in the head alone.
  if (n < 0) {
    while (count < 8 && (magnitude >> (8 * count)) > 7) ++count;
  } else {
    // The count has four bits in the head, so 16 is written like 0.
    count = static_cast<unsigned>(n) & 15;
  }
  // Counts of 8 to 15 ask for shifts of 64 and more, which C++ leaves undefined for a 64-bit
  // value; those bits are zero.
  auto bits_at = [magnitude](unsigned shift) { return shift < 64 ? magnitude >> shift : 0; };
  byte((count << 4) | (before ? 0x08u : 0u) | (static_cast<unsigned>(bits_at(8 * count)) & 7));
  for (unsigned i = count; i-- > 0;) byte(static_cast<unsigned>(bits_at(8 * i)));
  return *this;
}

MeasurementBuilder& MeasurementBuilder::header(const Header& h) {
  return u32(h.identification)
      .word(h.version)
      .word(h.flags)
      .byte(h.hw_configuration)
      .byte(h.sw_configuration)
      .u32(h.offset_new_meas)
      .u32(h.offset_ref_meas)
      .u32(h.offset_settings)
      .u32(h.production_time)
      .word(h.reserved);
}

MeasurementBuilder& MeasurementBuilder::patch_byte(size_t at, unsigned value) {
  // A patch past the end grows the data with zero bytes and so moves offset() too.
  if (bytes_.size() <= at) bytes_.resize(at + 1);
  bytes_[at] = static_cast<char>(value & 0xFF);
  return *this;
}

MeasurementBuilder& MeasurementBuilder::patch_word(size_t at, unsigned value) {
  return patch_byte(at, value >> 8).patch_byte(at + 1, value);
}

MeasurementBuilder& MeasurementBuilder::patch_u32(size_t at, uint32_t value) {
  return patch_word(at, value >> 16).patch_word(at + 2, value & 0xFFFF);
}

namespace {
// The text after the first n lines.
std::string after_lines(const std::string& text, int n) {
  // Becomes npos as soon as a line end is missing, so a text with fewer than n line ends gives an
  // empty string.
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : text.substr(at);
}
}  // namespace

std::string body(const std::string& listing) {
  return listing.starts_with(kHeadings) ? listing.substr(kHeadings.size()) : listing;
}

std::string messages(const std::string& err) {
  return after_lines(err, 2);
}

}  // namespace kvtest

// Builds the bytes of a measurement file for tests, field by field, big-endian like the instrument writes
// them, and runs mfprint in-process on them.
//
//   kvtest::MeasurementBuilder b;
//   b.header({.version = 3});           // 28 bytes, all three sections empty
//   b.place_settings();                 // offset_settings = here
//   b.word(0x0001).string("LABEL").stamp_var(300);
//   auto r = kvtest::list(b.bytes(), {"-ps"});
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "programs/mfprint/mfprint.h"
#include "tests/support/run.h"

namespace kvtest {

// The identification of every measurement file: the bytes 71 76 82 41.
constexpr uint32_t kIdentification = 0x71768241;
// Where the header keeps the three section offsets.
constexpr size_t kOffsetNewMeasAt = 10;
constexpr size_t kOffsetRefMeasAt = 14;
constexpr size_t kOffsetSettingsAt = 18;
constexpr size_t kHeaderSize = 28;
// The time origin of relative times: 2^54 counts of 5 ns.
constexpr uint64_t kTimeOrigin = uint64_t{1} << 54;

// The 28-byte file header. Offsets of 0 mark absent sections; place_new_meas() and its siblings set them
// later, when the section's position is known.
struct Header {
  uint32_t identification = kIdentification;
  unsigned version = 4;  // the word as written; 0x8000 and up read as negative
  unsigned flags = 0;
  unsigned hw_configuration = 0x2d;  // "KV6045 200Mhz 6 Pods"
  unsigned sw_configuration = 0x2d;
  uint32_t offset_new_meas = 0;
  uint32_t offset_ref_meas = 0;
  uint32_t offset_settings = 0;
  uint32_t production_time = 0;  // a date count: twice the seconds since 1 January 1976
  unsigned reserved = 0;
};

class MeasurementBuilder {
 public:
  // Plain values, most significant byte first. Only the low 8, 16, 24 or 32 bits are written.
  MeasurementBuilder& byte(unsigned value);
  MeasurementBuilder& word(unsigned value);
  MeasurementBuilder& u24(uint32_t value);
  MeasurementBuilder& u32(uint32_t value);
  // The bytes of the text and a closing NUL.
  MeasurementBuilder& string(std::string_view text);
  // Bytes as they are: a list of byte values, or a string's bytes (no NUL added).
  MeasurementBuilder& raw(std::initializer_list<unsigned> bytes);
  MeasurementBuilder& raw(std::string_view bytes);
  // n copies of one byte.
  MeasurementBuilder& fill(size_t n, unsigned value = 0);
  // Fills with zero bytes up to the offset (nothing when already there or past it).
  MeasurementBuilder& pad_to(size_t offset);

  // Time stamp of file versions 0-2: the high and the low word of the time value, 8 bytes.
  MeasurementBuilder& stamp8(uint32_t high, uint32_t low);
  // The same for a count of 5 ns units: high = count / 2^30, low = count mod 2^30.
  MeasurementBuilder& stamp8_count(uint64_t count);
  // Time stamp of file versions 3-4 as raw bytes: the head byte (n in bits 7-4, sign in bit 3, the top
  // three bits of the magnitude in bits 2-0) and the bytes that follow it, written as given.
  MeasurementBuilder& stamp_head(unsigned head, std::initializer_list<unsigned> rest = {});
  // Time stamp of file versions 3-4 holding a magnitude; `before` sets the sign bit (before the trigger,
  // for relative fields). n is the number of bytes after the head, 0 to 15; by default the fewest that
  // hold the magnitude. Bits of the magnitude that do not fit are dropped.
  MeasurementBuilder& stamp_var(uint64_t magnitude, bool before = false, int n = -1);

  // The 28-byte file header. Normally the first thing written.
  MeasurementBuilder& header(const Header& h = {});
  // Sets the header's section offset to the current size: the section begins here.
  MeasurementBuilder& place_new_meas() { return patch_u32(kOffsetNewMeasAt, offset()); }
  MeasurementBuilder& place_ref_meas() { return patch_u32(kOffsetRefMeasAt, offset()); }
  MeasurementBuilder& place_settings() { return patch_u32(kOffsetSettingsAt, offset()); }

  // Overwrites bytes already written, big-endian.
  MeasurementBuilder& patch_byte(size_t at, unsigned value);
  MeasurementBuilder& patch_word(size_t at, unsigned value);
  MeasurementBuilder& patch_u32(size_t at, uint32_t value);

  // The number of bytes so far: the file offset of the next field.
  uint32_t offset() const { return static_cast<uint32_t>(bytes_.size()); }
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Runs mfprint in-process with the options (and any file names) after the program name, the bytes on its
// standard input.
inline RunResult list(const std::string& bytes, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv{"mfprint"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(mfprint::run, argv, bytes);
}

// The column headings and the empty line after them that begin every listing.
constexpr std::string_view kHeadings = "Offset Field-Name           Contents          --> Interpretation\n\n";
// The listing without its column headings (the whole text when it does not begin with them).
std::string body(const std::string& listing);
// The messages on the standard error stream without the banner's two lines.
std::string messages(const std::string& err);

}  // namespace kvtest

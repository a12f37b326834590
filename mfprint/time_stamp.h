// Time stamps and time values: the reader of a raw stamp, its contents, its decoding into a time value, the
// printer of a time value with its unit, and the two field printers every time field of the listing uses.
//
// A time value is a 62-bit count of 5 ns units, held as two words split at 2^30. Relative times are
// distances from the time origin, the count 2^54: above it lies after the trigger, below it before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mfprint {

// The count is high x 2^30 + low, modulo 2^62; low stays below 2^30.
struct TimeValue {
  uint32_t high = 0;
  uint32_t low = 0;
};

constexpr TimeValue kTimeOrigin{0x01000000, 0};  // 2^54 counts

// A raw stamp as read: 8 bytes in files of versions 0 to 2, a head byte and 0 to 15 bytes from version 3.
constexpr size_t kMaxStampBytes = 16;
struct RawStamp {
  std::array<unsigned char, kMaxStampBytes> bytes{};
  size_t length = 0;
};

// Reads one raw stamp in the layout of the file version.
void get_stamp(RawStamp& stamp);
// Shows the stamp's bytes in the contents column, six to a line.
void stamp_contents(const RawStamp& stamp);
// The time value of a raw stamp; `relative` takes the sign bit of stamps of version 3 and later.
void decode_stamp(const RawStamp& stamp, bool relative, TimeValue& value);
// Prints a time value with its unit at the column (kHere = here): the value itself, or with an origin the
// signed distance from it. Both words 0 print "0".
void put_time(int column, const TimeValue& value, const TimeValue* origin);

// An absolute time field and a time field relative to the time origin: name, raw bytes and the time.
void time_field(const char* name);
void rel_time_field(const char* name);

// Arithmetic modulo 2^62. A result may be one of the operands.
void time_sub(const TimeValue& a, const TimeValue& b, TimeValue& result);
void time_add(const TimeValue& a, const TimeValue& b, TimeValue& result);
void time_mul(const TimeValue& a, unsigned k, TimeValue& result);  // k is a 16-bit factor
unsigned time_div10(TimeValue& a);                                 // a = a div 10; returns a mod 10

}  // namespace mfprint

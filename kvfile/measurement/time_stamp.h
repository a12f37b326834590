// Time stamps and time values: the reader of a raw stamp, its contents, its decoding into a time value, the
// text of a time value with its unit.
//
// A time value is a 62-bit count of 5 ns units, held as two words split at 2^30. Relative times are
// distances from the time origin, the count 2^54: above it lies after the trigger, below it before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvfile {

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

// The time value of a raw stamp of the file version; `relative` takes the sign bit of stamps of version 3
// and later.
void decode_stamp(const RawStamp& stamp, int version, bool relative, TimeValue& value);
// A time value with its unit, as the listing shows it: the value itself, or with an origin the signed
// distance from it. Both words 0 give "0".
std::string time_text(const TimeValue& value, const TimeValue* origin);

// Arithmetic modulo 2^62. A result may be one of the operands.
void time_sub(const TimeValue& a, const TimeValue& b, TimeValue& result);
void time_add(const TimeValue& a, const TimeValue& b, TimeValue& result);
void time_mul(const TimeValue& a, unsigned k, TimeValue& result);  // k is a 16-bit factor
unsigned time_div10(TimeValue& a);                                 // a = a div 10; returns a mod 10

}  // namespace kvfile

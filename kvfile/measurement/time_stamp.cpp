// Time stamps and time values.
//
// Raw stamp, files of versions 0 to 2: always 8 bytes
//   0-3  high word of the time value, big-endian
//   4-7  low word of the time value, big-endian (written below 2^30)
// A relative time t is stored as the time origin + t.
//
// Raw stamp, files of version 3 and later: a head byte and n bytes, 1 to 16 bytes in all
//   head bits 7-4  n, the number of bytes that follow (0 to 15)
//   head bit 3     sign of relative fields: 1 before the origin, 0 at or after it
//   head bits 2-0  the three most significant bits of the magnitude
//   1..n           the rest of the magnitude, most significant byte first
// The magnitude is (head & 7) x 256^n + the n bytes; only its low 62 bits count.
#include "kvfile/measurement/time_stamp.h"

#include <string>

namespace kvfile {

namespace {

constexpr uint32_t kLowLimit = uint32_t{1} << 30;
constexpr uint64_t kCountMask = (uint64_t{1} << 62) - 1;

// The count of a time value, high x 2^30 + low modulo 2^62 (also for a low word of 2^30 or more).
uint64_t count_of(const TimeValue& v) {
  return ((uint64_t{v.high} << 30) + v.low) & kCountMask;
}

TimeValue value_of(uint64_t count) {
  count &= kCountMask;
  return {static_cast<uint32_t>(count >> 30), static_cast<uint32_t>(count & (kLowLimit - 1))};
}

constexpr const char* kUnits[] = {"ns", "us", "ms", "s", "ks"};

}  // namespace

void decode_stamp(const RawStamp& stamp, int version, bool relative, TimeValue& value) {
  const auto& b = stamp.bytes;
  if (version <= 2) {
    // The instrument writes the low word below 2^30; a low word with a top bit set still counts as
    // high x 2^30 + low, modulo 2^62.
    uint32_t high = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    uint32_t low = (uint32_t{b[4]} << 24) | (uint32_t{b[5]} << 16) | (uint32_t{b[6]} << 8) | b[7];
    value = value_of(count_of({high, low}));
    return;
  }
  unsigned head = b[0];
  uint64_t magnitude = head & 7;
  for (size_t i = 1; i < stamp.length; ++i) magnitude = (magnitude << 8) | b[i];
  value = value_of(magnitude);
  if (!relative) return;
  if (head & 8) {
    time_sub(kTimeOrigin, value, value);
  } else {
    time_add(kTimeOrigin, value, value);
  }
}

std::string time_text(const TimeValue& value, const TimeValue* origin) {
  if (value.high == 0 && value.low == 0) return "0";
  std::string number;
  TimeValue magnitude = value;
  if (origin != nullptr) {
    bool after = value.high != origin->high ? value.high > origin->high : value.low >= origin->low;
    number = after ? "+" : "-";
    if (after) {
      time_sub(value, *origin, magnitude);
    } else {
      time_sub(*origin, value, magnitude);
    }
  }

  // The nanoseconds, magnitude x 5, would pass 2^62 for large magnitudes. Written as
  // 10 x (magnitude div 2) + 5 x (magnitude mod 2) the last digit stands apart and the others are the
  // digits of the halved count, so the figure is exact for every magnitude.
  std::string digits(1, static_cast<char>('0' + 5 * (magnitude.low & 1)));
  TimeValue rest{magnitude.high >> 1, (magnitude.low >> 1) | ((magnitude.high & 1) << 29)};
  while (rest.high != 0 || rest.low != 0)
    digits.insert(digits.begin(), static_cast<char>('0' + time_div10(rest)));

  size_t n = digits.size();
  size_t groups = n <= 1 ? 0 : (n - 1) / 3;
  if (groups > 4) groups = 4;
  size_t point = n - 3 * groups;
  std::string fraction = digits.substr(point);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  number += digits.substr(0, point);
  if (!fraction.empty()) number += "." + fraction;
  return number + " " + kUnits[groups];
}

void time_sub(const TimeValue& a, const TimeValue& b, TimeValue& result) {
  result = value_of(count_of(a) - count_of(b));
}

void time_add(const TimeValue& a, const TimeValue& b, TimeValue& result) {
  result = value_of(count_of(a) + count_of(b));
}

void time_mul(const TimeValue& a, unsigned k, TimeValue& result) {
  // 64-bit products wrap modulo 2^64, a multiple of 2^62.
  result = value_of(count_of(a) * (k & 0xFFFF));
}

unsigned time_div10(TimeValue& a) {
  uint64_t count = count_of(a);
  a = value_of(count / 10);
  return static_cast<unsigned>(count % 10);
}

}  // namespace kvfile

// Helpers of the rfprint tests: running a print in-process, writing bytes, the dot picture a raster image
// must print as, and small decoders that rebuild that picture from a printer's bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/raster/raster.h"
#include "programs/rfprint/rfprint.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace rfprint_test {

// Bytes from numbers: bytes({0x1B, 'L', 4, 0}).
inline std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A readable form of binary bytes for comparisons: printable characters as they are, others as <hh>.
inline std::string shown(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string r;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '<') {
      r += c;
    } else {
      r += '<';
      r += hex[b >> 4];
      r += hex[b & 15];
      r += '>';
    }
  }
  return r;
}

// rfprint -p<medium> with the raster file on standard input; the printer bytes come on standard output.
inline kvtest::RunResult print(const std::string& medium, const std::string& raster_file) {
  return kvtest::run_program(rfprint::run, {"rfprint", "-p" + medium}, raster_file);
}

// The messages after the two banner lines.
inline std::string messages(const std::string& err) {
  size_t at = err.find('\n');
  at = at == std::string::npos ? at : err.find('\n', at + 1);
  return at == std::string::npos ? std::string() : err.substr(at + 1);
}

inline kvfile::Image load(const kvtest::RasterFile& file) {
  std::istringstream in(file.bytes());
  kvfile::Image image;
  const kvfile::Load status = kvfile::load_raster(in, false, nullptr, image);
  EXPECT_EQ(status, kvfile::Load::kOk) << kvfile::load_error(status, "<stdin>").message;
  return image;
}

// A picture of dots, row by row; rows may be of different lengths, missing dots are white.
struct Dots {
  std::vector<std::vector<bool>> rows;
  bool at(size_t r, size_t c) const { return r < rows.size() && c < rows[r].size() && rows[r][c]; }
  void set(size_t r, size_t c) {
    if (rows.size() <= r) rows.resize(r + 1);
    if (rows[r].size() <= c) rows[r].resize(c + 1);
    rows[r][c] = true;
  }
};

// What the print must look like. On paper the image is turned a quarter turn clockwise: raster column x
// (the frame adds the black columns -1 and 720 to a 720-pixel image, and blackens its top and bottom
// rows) becomes a dot row from the top, raster row y a dot column from the left, bottom row first. Every
// pixel is two dots along the line: black fills both; dark grey puts a dot in the second where
// x mod 2 = y mod 2, light grey (unless printed as white) where x and y are multiples of 3.
//   column bands: one dot row per raster column
//   raster lines: two dot rows per raster column, grey dots in the first only
struct Picture {
  const kvtest::RasterFile& file;
  bool light_white = true;

  bool framed() const { return file.width() == 720; }
  long first() const { return framed() ? -1 : 0; }
  long columns() const { return file.width() + (framed() ? 2 : 0); }
  unsigned level(long x, long y) const {
    if (framed() && (x == -1 || x == 720)) return 3;
    if (framed() && (y == 0 || y == file.height() - 1)) return 3;
    return file.at(x, y);
  }
  // Dot j (0 or 1) along the line of the pixel at (x, y), in its first (k = 0) or second dot row.
  bool dot(long x, long y, int j, int k) const {
    const unsigned v = level(x, y);
    if (v == 3) return true;
    if (j == 0 || k == 1) return false;
    if (v == 2) return x % 2 == y % 2;
    if (v == 1) return !light_white && x % 3 == 0 && y % 3 == 0;
    return false;
  }
  // The dot picture with `rows_per_column` dot rows (1 column bands, 2 raster lines).
  Dots dots(int rows_per_column) const {
    Dots d;
    for (long c = 0; c < columns(); ++c) {
      const long x = first() + c;
      for (int k = 0; k < rows_per_column; ++k) {
        for (long y = file.height() - 1; y >= 0; --y) {
          for (int j = 0; j < 2; ++j) {
            if (dot(x, y, j, k)) {
              d.set(static_cast<size_t>(c * rows_per_column + k),
                    static_cast<size_t>(2 * (file.height() - 1 - y) + j));
            }
          }
        }
      }
    }
    return d;
  }
};

inline void expect_same_picture(const Dots& got, const Dots& want, long rows, long cols) {
  long wrong = 0;
  for (long r = 0; r < rows; ++r) {
    for (long c = 0; c < cols; ++c) {
      const auto ur = static_cast<size_t>(r);
      const auto uc = static_cast<size_t>(c);
      if (got.at(ur, uc) != want.at(ur, uc) && wrong++ < 5) {
        ADD_FAILURE() << "dot row " << r << " column " << c << ": printed " << got.at(ur, uc);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(static_cast<long>(got.rows.size()), rows) << "dots printed beyond the picture";
}

// PCL raster graphics: every ESC*b<n>W and its n bytes is one dot row, most significant bit first. Other
// escape sequences are stepped over; anything else but FF is a fault.
inline Dots decode_pcl(const std::string& s, std::vector<long>* row_sizes = nullptr) {
  Dots d;
  size_t i = 0;
  size_t row = 0;
  while (i < s.size()) {
    if (s[i] == '\f') {
      ++i;
      continue;
    }
    if (s[i] != '\x1b' || i + 1 >= s.size()) {
      ADD_FAILURE() << "stray byte at " << i;
      return d;
    }
    const char c1 = s[i + 1];
    i += 2;
    if (c1 < '!' || c1 > '/') continue;  // a two-character escape (ESC E)
    const char group = s[i++];
    for (;;) {  // values with parameter characters, lower case continuing, upper case ending
      std::string digits;
      while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-')) digits += s[i++];
      if (i >= s.size()) return d;
      const char p = s[i++];
      if (c1 == '*' && group == 'b' && (p == 'W' || p == 'w')) {
        const long n = std::stol(digits);
        if (row_sizes) row_sizes->push_back(n);
        for (long k = 0; k < n; ++k) {
          const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
          for (int bit = 0; bit < 8; ++bit) {
            if (b & (0x80 >> bit)) d.set(row, static_cast<size_t>(8 * k + bit));
          }
        }
        i += static_cast<size_t>(n);
        d.rows.resize(++row);
        break;
      }
      if (p >= 'A' && p <= 'Z') break;
    }
  }
  return d;
}

// Bit-image bands of the dot-matrix printers: ESC L n1 n2 (EpsonFX85_120dpi, Diconix150, HPThinkJet),
// ESC * m n1 n2 (EpsonFX85_144dpi) and ESC S dddd (Citoh1550, the top pin in bit 0). Every graphics block is
// the next band of 8 dot rows; byte k is dot column k, the top pin in bit 7. The other escape sequences of
// these printers are stepped over by their lengths; an unknown one is a fault.
inline Dots decode_bands(const std::string& s, long* bands = nullptr) {
  Dots d;
  size_t i = 0;
  long band = 0;
  auto take = [&](size_t at) { return static_cast<unsigned char>(s[at]); };
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n' || s[i] == '\f') {
      ++i;
      continue;
    }
    if (s[i] != '\x1b' || i + 1 >= s.size()) {
      ADD_FAILURE() << "stray byte " << int{take(i)} << " at " << i;
      return d;
    }
    const char c = s[i + 1];
    i += 2;
    long n = -1;
    bool low_pin_top = false;
    switch (c) {
      case 'L':
        n = take(i) | take(i + 1) << 8;
        i += 2;
        break;
      case '*':
        n = take(i + 1) | take(i + 2) << 8;
        i += 3;
        break;
      case 'S':
        n = std::stol(s.substr(i, 4));
        i += 4;
        low_pin_top = true;
        break;
      case 'A':  // HPThinkJet's ESC A n, Citoh1550's ESC A alone
        if (i < s.size() && s[i] != '\x1b') i += 1;
        break;
      case 'J':
      case 'x':
        i += 1;
        break;
      case '$':
        i += 2;
        break;
      case 'T':
        i += 2;
        break;
      case '@':
      case 'P':
      case '>':
      case 'N':
      case '<':
        break;
      default:
        ADD_FAILURE() << "unknown escape " << c << " at " << i;
        return d;
    }
    if (n < 0) continue;
    for (long k = 0; k < n; ++k) {
      const unsigned b = take(i + static_cast<size_t>(k));
      for (int pin = 0; pin < 8; ++pin) {
        const unsigned mask = low_pin_top ? 1u << pin : 0x80u >> pin;
        if (b & mask) d.set(static_cast<size_t>(8 * band + pin), static_cast<size_t>(k));
      }
    }
    i += static_cast<size_t>(n);
    ++band;
  }
  if (bands) *bands = band;
  return d;
}

}  // namespace rfprint_test

namespace rfprint_test {

// A printer stream that takes `limit` bytes and then refuses every byte, like a disk that fills up.
class LimitedSink : public std::streambuf {
 public:
  explicit LimitedSink(size_t limit) : limit_(limit) {}
  const std::string& taken() const { return taken_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (taken_.size() >= limit_) return traits_type::eof();
    taken_ += traits_type::to_char_type(c);
    return c;
  }

 private:
  size_t limit_;
  std::string taken_;
};

// A printer stream with a buffer, as a file has: the bytes are handed on when the buffer is full and when
// the stream is flushed, `limit` of them in all; handing on more takes what fits and fails.
class BufferedSink : public std::streambuf {
 public:
  BufferedSink(size_t limit, size_t buffer) : limit_(limit), buffer_(buffer) { reset(); }
  const std::string& taken() const { return taken_; }

 protected:
  int_type overflow(int_type c) override {
    if (!hand_on()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return hand_on() ? 0 : -1; }

 private:
  void reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool hand_on() {
    const auto pending = static_cast<size_t>(pptr() - pbase());
    const size_t room = limit_ - std::min(limit_, taken_.size());
    taken_.append(pbase(), std::min(pending, room));
    reset();
    return pending <= room;
  }

  size_t limit_;
  std::vector<char> buffer_;
  std::string taken_;
};

}  // namespace rfprint_test

// Builds raster files (the instrument's screen dumps) for tests, byte by byte as the instrument writes them.
//
//   RasterFile r(3, 2, 2);          // 3 pixels wide, 2 rows, depth 2, all pixels 0
//   r.set(0, 0, 3);                 // pixel (x, y) = value
//   std::string bytes = r.bytes();  // 16-byte header, then the rows padded to whole 16-bit words
//
// The header fields can be set to anything (bad magic, depth 3, negative sizes, a wrong data size), and
// bytes(n) cuts the file after n bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

inline void put_be16(std::string& s, long v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}

inline void put_be32(std::string& s, long long v) {
  put_be16(s, static_cast<long>((v >> 16) & 0xFFFF));
  put_be16(s, static_cast<long>(v & 0xFFFF));
}

// The 16-byte header alone.
inline std::string raster_header(long width, long height, long depth, long version = 0,
                                 long long data_size = -1, uint32_t magic = 0x610A5926) {
  std::string s;
  put_be32(s, magic);
  put_be16(s, version);
  put_be16(s, width);
  put_be16(s, height);
  put_be16(s, depth);
  long stride = (width * depth + 15) / 16 * 2;
  put_be32(s, data_size >= 0 ? data_size : height * stride);
  return s;
}

class RasterFile {
 public:
  RasterFile(long width, long height, int depth)
      : width_(width), height_(height), depth_(depth), pixels_(static_cast<size_t>(width * height)) {}

  // Every pixel from a function of (x, y); values are masked to the depth.
  RasterFile(long width, long height, int depth, const std::function<unsigned(long, long)>& pixel)
      : RasterFile(width, height, depth) {
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) set(x, y, pixel(x, y));
    }
  }

  void set(long x, long y, unsigned v) {
    pixels_[static_cast<size_t>(y * width_ + x)] = static_cast<uint8_t>(v & ((1u << depth_) - 1));
  }
  unsigned at(long x, long y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }
  long width() const { return width_; }
  long height() const { return height_; }
  int depth() const { return depth_; }
  long stride() const { return (width_ * depth_ + 15) / 16 * 2; }

  // Header fields written in place of the true ones.
  uint32_t magic = 0x610A5926;
  long version = 0;
  long long data_size = -1;  // -1: height x stride
  unsigned padding = 0;      // the value of every padding bit (0 or 1)

  // The whole file, or its first `limit` bytes.
  std::string bytes(long limit = -1) const {
    std::string s = raster_header(width_, height_, depth_, version, data_size, magic);
    for (long y = 0; y < height_; ++y) {
      std::string row(static_cast<size_t>(stride()), padding ? '\xFF' : '\0');
      for (long x = 0; x < width_; ++x) {
        long bit = x * depth_;
        auto& b = reinterpret_cast<uint8_t&>(row[static_cast<size_t>(bit / 8)]);
        int shift = static_cast<int>(8 - depth_ - bit % 8);
        b = static_cast<uint8_t>((b & ~(((1u << depth_) - 1) << shift)) | at(x, y) << shift);
      }
      s += row;
    }
    if (limit >= 0 && static_cast<size_t>(limit) < s.size()) s.resize(static_cast<size_t>(limit));
    return s;
  }

 private:
  long width_, height_;
  int depth_;
  std::vector<uint8_t> pixels_;
};

}  // namespace kvtest

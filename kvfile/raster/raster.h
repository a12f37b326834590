// The raster file: the instrument's screen dump of 1 or 2 bits per pixel, read by rfconv and rfprint.
//
//   offset  size  field
//   0       4     magic 0x610A5926
//   4       2     version (reported, never checked)
//   6       2     width, pixels per row
//   8       2     height, rows
//   10      2     depth, bits per pixel: 1 or 2
//   12      4     data size (skipped)
//   16      ...   the rows, top first, each row stride bytes, pixels packed most significant bits first
//
// All integers are big-endian; version, width, height and depth are signed 16-bit. Pixel values are grey
// levels, 0 white to 3 black.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "kvfile/error.h"

namespace kvfile {

constexpr uint32_t kMagic = 0x610A5926;
constexpr long kHeaderSize = 16;

// One row of an image: its bytes, laid out as a file row.
template <class Byte>
class RowOf {
 public:
  RowOf(Byte* bytes, size_t size) : bytes_(bytes), size_(size) {}
  Byte* data() const { return bytes_; }
  size_t size() const { return size_; }
  Byte& operator[](size_t i) const { return bytes_[i]; }

 private:
  Byte* bytes_;
  size_t size_;
};

// The rows of an image, top first, all of one size, kept in a few large blocks of whole rows rather than one
// allocation each (which would add a tenth of a byte per pixel to narrow images). A block is allocated when
// a row does not fit the last one, as large as all the blocks before it (at least 64 KiB, at most 16 MiB),
// so that memory follows the rows present.
class RowTable {
 public:
  RowTable() = default;
  RowTable(const RowTable&) = delete;  // the rows point into the blocks
  RowTable& operator=(const RowTable&) = delete;
  RowTable(RowTable&&) = default;
  RowTable& operator=(RowTable&&) = default;

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  RowOf<uint8_t> operator[](size_t y) { return {rows_[y], stride_}; }
  RowOf<const uint8_t> operator[](size_t y) const { return {rows_[y], stride_}; }

  // Rows that can still be added to the last block, next to the last row.
  size_t room() const {
    return blocks_.empty() || stride_ == 0 ? 0 : (blocks_.back().capacity - blocks_.back().used) / stride_;
  }

  // The number of rows the table is to hold: the pages of a new block are taken from the system at once
  // only as far as those rows reach, so that the unused end of the last block costs nothing.
  void expect(size_t rows) { expected_ = rows; }

  // Drops the rows from row n on (their memory stays with the table).
  void truncate(size_t n) {
    if (n < rows_.size()) rows_.resize(n);
  }

  // Appends a row of `stride` zero bytes; every row of the table has the stride of the first. A row that
  // the caller fills whole at once (a row read in) may skip the zeroing.
  void add(size_t stride, bool zeroed = true) {
    if (rows_.empty()) stride_ = stride;
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < stride_) {
      size_t held = 0;
      for (const Block& block : blocks_) held += block.capacity;
      const size_t want = std::min(std::max(held, kFirstBlock), kLargestBlock);
      new_block(std::max(want / std::max(stride_, size_t{1}), size_t{1}) * stride_);
    }
    Block& block = blocks_.back();
    uint8_t* row = block.bytes.get() + block.used;
    if (zeroed) std::fill_n(row, stride_, uint8_t{0});
    block.used += stride_;
    rows_.push_back(row);
  }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;  // left uninitialised: each row is zeroed or filled when it is added
    size_t capacity = 0;
    size_t used = 0;
  };

  // Allocates a block of `bytes` (none of them in use yet) and asks the system at once for the pages that
  // the expected rows will fill, which costs far less than taking them one fault at a time as the rows are
  // read in.
  void new_block(size_t bytes);

  static constexpr size_t kFirstBlock = size_t{64} << 10;
  static constexpr size_t kLargestBlock = size_t{16} << 20;

  std::vector<Block> blocks_;  // a block never moves once allocated: the rows point into it
  std::vector<uint8_t*> rows_;
  size_t stride_ = 0;
  size_t expected_ = 0;
};

// The loaded image (after the quarter turn, when rfconv asks for one).
struct Image {
  long width = 0;
  long height = 0;
  int depth = 1;
  long stride = 0;  // bytes per row: ((width x depth + 15) / 16) x 2
  RowTable rows;    // row 0 is the top row
};

// The header fields as the file holds them, before any rotation.
struct Header {
  int version = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
};

// Bytes per row of an image of this width and depth, padded to whole 16-bit words.
inline long row_stride(long width, int depth) {
  return (width * depth + 15) / 16 * 2;
}

// The pixel at column x of row y, 0 <= x < width, 0 <= y < height.
inline unsigned pixel_at(const Image& image, long x, long y) {
  long bit = x * image.depth;
  unsigned byte = image.rows[static_cast<size_t>(y)][static_cast<size_t>(bit / 8)];
  return (byte >> (8 - image.depth - bit % 8)) & ((1u << image.depth) - 1);
}

// How a load ended. Each failure has its message (load_error).
enum class Load {
  kOk,
  kNoRasterFile,  // wrong magic, or fewer than 4 bytes
  kBadDepth,      // depth neither 1 nor 2
  kBadSize,       // width or height negative
  kPrematureEof,  // the file ends before its header or its last row
  kNoMemory,      // a row could not be allocated
  kReadError,     // reading the input failed (a bad sector, a directory on standard input)
};

// The Error of a failed load of the input of that name: "<input> : Premature EOF", "Not enough memory".
// The failures of a file that is not a whole raster file are of kind kFailure, and all but the depth's
// name the input (its subject); the read error is of kind kRead, memory running out kMemory.
kvfile::Error load_error(Load status, const std::string& input_name);

// Reads the raster file from `in` in one forward pass. When `info` is given, the "Input :" line goes there
// once the header is read (before the depth is checked). With `rotate` the image is the file's image
// turned a quarter turn clockwise: the file's top row becomes the image's rightmost column. Memory grows
// only with the rows actually present: a header claiming a huge image ends at once with kPrematureEof.
Load load_raster(std::istream& in, bool rotate, std::ostream* info, Image& image);

}  // namespace kvfile

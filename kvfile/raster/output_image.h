// The output image, the one picture that every writer writes: the raster image enlarged sx by sy, framed
// by a border bw pixels wide at the left and right and bh pixels high at the top and bottom, every pixel
// turned into its output value by the pixel map.
//
//   output width  = W x sx + 2 x bw        output height = H x sy + 2 x bh
//   out_pixel(X, Y) = border_value()                     in the border
//                   = pixel map[pixel_at((X - bw) / sx, (Y - bh) / sy)]   elsewhere
//
// The writers read it a row at a time, packed as their format stores it (OutputRows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvfile/raster/raster.h"

namespace kvfile {

class ByteSink;

using PixelMap = std::array<uint8_t, 4>;  // output value of each raster pixel value 0 to 3

struct Scale {
  int sx = 1, sy = 1;  // each raster pixel becomes a block sx wide and sy high
  int bw = 0, bh = 0;  // border columns at each side, border rows at the top and at the bottom
};

class OutputImage {
 public:
  OutputImage(const kvfile::Image& image, const PixelMap& map, const Scale& scale);

  long width() const { return width_; }
  long height() const { return height_; }

  // Bits per output value: enough for every pixel map entry the image's pixels can select (entries 0 and
  // 1 at depth 1, 0 to 3 at depth 2) and, when there is a border, for the border value too. 1 to 8.
  int output_depth() const { return depth_; }

  // The value of every border pixel: pixel map entry 1 when the selectable entries need one bit, else
  // entry 3.
  unsigned border_value() const { return border_; }

  // The value of output pixel (X, Y), 0 <= X < width(), 0 <= Y < height().
  unsigned out_pixel(long X, long Y) const {
    const long x = X - scale_.bw, y = Y - scale_.bh;
    if (x < 0 || y < 0 || x >= inner_width_ || y >= inner_height_) return border_;
    return map_[kvfile::pixel_at(image_, x / scale_.sx, y / scale_.sy)];
  }

  const kvfile::Image& raster_image() const { return image_; }
  const PixelMap& pixel_map() const { return map_; }
  const Scale& scale() const { return scale_; }

 private:
  const kvfile::Image& image_;
  PixelMap map_;
  Scale scale_;
  long inner_width_, inner_height_;  // the enlarged raster image inside the border
  long width_, height_;
  int depth_;
  unsigned border_;
};

// The vector loops that make bytes of one pixel each from a depth-2 raster (output_image.cpp).
enum class PixelByteLoop { kNone, kAvx, kAvx2 };

// The rows of an output image packed `bits` per pixel (1, 2, 4 or 8), most significant bits first: each
// row `pixels` pixels long (the output width or more; the pixels after the width take the border value,
// as formats that pad their rows with pixels want), the last byte completed with zero bits. Each value is
// out_pixel's, its low `bits` bits.
//
// A row is made by one table lookup per raster byte: the table holds, for every byte value, the packed
// output of its pixels, each mapped and repeated sx times. A raster row that stands for sy output rows is
// packed once, and so is the border row.
class OutputRows {
 public:
  OutputRows(const OutputImage& image, int bits, long pixels);

  // Bytes per packed row: (pixels x bits + 7) / 8.
  size_t size() const { return size_; }

  // Output row Y, 0 <= Y < height(), size() bytes; valid until the next call.
  const uint8_t* row(long Y);

  // Writes every output row to `out`, top first, as row() gives them: each row of the picture packed
  // straight into the output's block where it stands for one output row, the packed row copied otherwise.
  void write_to(ByteSink& out);

 private:
  // Appends one pixel of value v at the bit position pos_ (bits past pos_ are zero).
  void put_pixel(unsigned v) {
    dst_[pos_ >> 3] |= static_cast<uint8_t>((v & mask_) << (8 - bits_ - (pos_ & 7)));
    pos_ += bits_;
  }
  void put_pixels(unsigned v, long count) {
    for (long i = 0; i < count; ++i) put_pixel(v);
  }
  // The raster row of output row Y, -1 for a border row.
  long raster_row_of(long Y) const;
  void pack_border_row();
  // Packs raster row r at dst, which has room for size() bytes and kSlack more.
  void pack_image_row(long r, uint8_t* dst);

  const OutputImage& image_;
  const int bits_;
  const unsigned mask_;
  const long pixels_;
  size_t size_;
  int raster_depth_;
  long full_bytes_;                   // raster bytes of a row with all their pixels in the image
  int tail_pixels_;                   // pixels of the raster row after them
  size_t entry_bits_, entry_stride_;  // bits of a table entry, bytes from one entry to the next
  std::vector<uint8_t> table_;        // 256 entries
  bool identity_ = false;             // every entry is its own byte
  // Entries of a byte per pixel of depth 2 made by a vector loop, or none.
  PixelByteLoop pixel_loop_ = PixelByteLoop::kNone;
  std::vector<uint8_t> row_;  // the packed row, with room for whole 8-byte copies past its end
  uint8_t* dst_ = nullptr;    // the row being packed: row_, or a place in the output's block
  long pos_ = 0;              // bit position in dst_ while packing
  long packed_ = -2;          // the raster row packed in row_, -1 the border row, -2 none
};

}  // namespace kvfile

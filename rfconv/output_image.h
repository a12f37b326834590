// The output image, the one picture that every writer writes: the raster image enlarged sx by sy, framed
// by a border bw pixels wide at the left and right and bh pixels high at the top and bottom, every pixel
// turned into its output value by the pixel map.
//
//   output width  = W x sx + 2 x bw        output height = H x sy + 2 x bh
//   out_pixel(X, Y) = border_value()                     in the border
//                   = pixel map[pixel_at((X - bw) / sx, (Y - bh) / sy)]   elsewhere
#pragma once

#include <array>
#include <cstdint>

#include "raster/raster.h"

namespace rfconv {

using PixelMap = std::array<uint8_t, 4>;  // output value of each raster pixel value 0 to 3

struct Scale {
  int sx = 1, sy = 1;  // each raster pixel becomes a block sx wide and sy high
  int bw = 0, bh = 0;  // border columns at each side, border rows at the top and at the bottom
};

class OutputImage {
 public:
  OutputImage(const raster::Image& image, const PixelMap& map, const Scale& scale);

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
    return map_[raster::pixel_at(image_, x / scale_.sx, y / scale_.sy)];
  }

  // Hands every pixel of output row Y to put(value), from X = 0 to the right, each value being
  // out_pixel(X, Y). This is how the writers read the image: one pass along the raster row, no division
  // per pixel.
  template <class Put>
  void for_each_pixel(long Y, Put&& put) const {
    const long y = Y - scale_.bh;
    if (y < 0 || y >= inner_height_) {
      for (long X = 0; X < width_; ++X) put(border_);
      return;
    }
    const uint8_t* row = image_.rows[static_cast<size_t>(y / scale_.sy)].data();
    const int depth = image_.depth;
    const unsigned mask = (1u << depth) - 1;
    for (int i = 0; i < scale_.bw; ++i) put(border_);
    for (long x = 0, bit = 0; x < image_.width; ++x, bit += depth) {
      const unsigned byte = row[bit >> 3];
      const unsigned v = map_[byte >> (8 - depth - (bit & 7)) & mask];
      for (int k = 0; k < scale_.sx; ++k) put(v);
    }
    for (int i = 0; i < scale_.bw; ++i) put(border_);
  }

 private:
  const raster::Image& image_;
  PixelMap map_;
  Scale scale_;
  long inner_width_, inner_height_;  // the enlarged raster image inside the border
  long width_, height_;
  int depth_;
  unsigned border_;
};

}  // namespace rfconv

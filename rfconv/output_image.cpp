#include "rfconv/output_image.h"

#include <algorithm>

namespace rfconv {

namespace {

// The smallest d from 1 upward with 2^d greater than v.
int bits_for(unsigned v) {
  int d = 1;
  while ((1u << d) <= v) ++d;
  return d;
}

}  // namespace

OutputImage::OutputImage(const raster::Image& image, const PixelMap& map, const Scale& scale)
    : image_(image), map_(map), scale_(scale) {
  inner_width_ = image.width * scale.sx;
  inner_height_ = image.height * scale.sy;
  width_ = inner_width_ + 2L * scale.bw;
  height_ = inner_height_ + 2L * scale.bh;

  const size_t selectable = image.depth == 1 ? 2 : 4;
  const unsigned largest = *std::max_element(map.begin(), map.begin() + static_cast<long>(selectable));
  const int selectable_depth = bits_for(largest);
  border_ = selectable_depth == 1 ? map[1] : map[3];
  // Entry 3 may be wider than anything a depth-1 image's pixels select; a border of it must still fit in
  // the bits stored per pixel.
  const bool has_border = scale.bw > 0 || scale.bh > 0;
  depth_ = has_border ? bits_for(std::max(largest, border_)) : selectable_depth;
}

}  // namespace rfconv

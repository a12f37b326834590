// Sun raster, standard type: eight 32-bit big-endian header words, the colour map, the rows.
// S is 1 bit per pixel when the output depth is 1, else 8.
//
//   word  field
//   0     magic 0x59A66A95
//   1     width: the output width
//   2     height: the output height
//   3     depth S
//   4     length: row length x height, row length = ((width x S + 15) / 16) x 2 bytes
//   5     type 1 (standard)
//   6     map type: 0 (none) at S = 1, 1 (red, green, blue) at S = 8
//   7     map length: 0 at S = 1, 768 at S = 8
//   then, S = 8 only: the 256 reds of the colour map, the 256 greens, the 256 blues
//   then the rows, top first: S = 8 one byte per pixel, S = 1 eight pixels per byte most significant bit
//   first; each row filled up to the row length with pixels of the border value
#include <cstdio>
#include <ostream>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

constexpr long kMaxWord = 0x7FFFFFFF;  // header words taken as signed 32-bit by readers

long row_length(const OutputImage& image, int bits) {
  return (image.width() * bits + 15) / 16 * 2;
}

int bits_per_pixel(const OutputImage& image) {
  return image.output_depth() == 1 ? 1 : 8;
}

}  // namespace

void sun_check(const OutputImage& image) {
  const long long length = static_cast<long long>(row_length(image, bits_per_pixel(image))) * image.height();
  const bool fits = image.width() <= kMaxWord && image.height() <= kMaxWord && length <= kMaxWord;
  if (!fits) throw kvfile::Error{kTooLarge};
}

void write_sun(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err) {
  const ColourMap& colours = conv.colour_map;
  const int depth = image.output_depth();
  const int bits = bits_per_pixel(image);
  char line[128];
  std::snprintf(line, sizeof line, "Output: SUN, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), depth);
  err << line;

  const long length = row_length(image, bits);
  out.put_be32(0x59A66A95);
  out.put_be32(static_cast<unsigned long>(image.width()));
  out.put_be32(static_cast<unsigned long>(image.height()));
  out.put_be32(static_cast<unsigned long>(bits));
  out.put_be32(static_cast<unsigned long>(length * image.height()));
  out.put_be32(1);
  out.put_be32(bits == 8 ? 1 : 0);
  out.put_be32(bits == 8 ? 768 : 0);
  if (bits == 8) {
    for (const Rgb& rgb : colours) out.put(rgb.red);
    for (const Rgb& rgb : colours) out.put(rgb.green);
    for (const Rgb& rgb : colours) out.put(rgb.blue);
  }

  // A row of length x 8 / S pixels: the pixels after the output width are the padding.
  OutputRows rows(image, bits, length * 8 / bits);
  rows.write_to(out);
}

}  // namespace kvfile

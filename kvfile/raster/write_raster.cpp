// The raster file itself, version 0, so that a converted screen dump stays readable by both programs.
// All fields big-endian; D is the output depth, 1 or 2.
//
//   offset  size  field
//   0       4     magic 0x610A5926
//   4       2     version 0
//   6       2     width: the output width
//   8       2     height: the output height
//   10      2     depth D
//   12      4     data size: height x row stride
//   16      ...   the rows, top first, each row stride = ((width x D + 15) / 16) x 2 bytes: the pixels D
//                 bits each, most significant bits first, then zero bits up to the row stride
#include <cstdio>
#include <ostream>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"
#include "kvfile/raster/raster.h"

namespace kvfile {

namespace {

constexpr long kMaxSide = 32767;  // width and height are signed 16-bit

}  // namespace

void raster_check(const OutputImage& image) {
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
  if (image.output_depth() > 2) throw kvfile::Error{"Corvina image requires more than 4 colors"};
}

void write_raster(const OutputImage& image, const Conversion&, ByteSink& out, std::ostream& err) {
  const int depth = image.output_depth();
  char line[128];
  std::snprintf(line, sizeof line, "Output: Version 0, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), depth);
  err << line;

  const long stride = kvfile::row_stride(image.width(), depth);
  out.put_be32(kvfile::kMagic);
  out.put_be16(0);
  out.put_be16(static_cast<unsigned long>(image.width()));
  out.put_be16(static_cast<unsigned long>(image.height()));
  out.put_be16(static_cast<unsigned long>(depth));
  out.put_be32(static_cast<unsigned long>(image.height() * stride));

  OutputRows rows(image, depth, image.width());
  for (long y = 0; y < image.height(); ++y) {
    out.write(rows.row(y), rows.size());
    out.put_n(0, stride - static_cast<long>(rows.size()));
  }
}

}  // namespace kvfile

// rfconv's PNG writer on Windows, in place of raster/write_png.cpp: the same checks and "Output" line, the
// file made by the encoder of our own (png_encoder.h), so that no libpng DLL ships with the programs.
// There is no library to load.
#ifdef _WIN32
#include <cstdio>
#include <ostream>

#include "kvfile/error.h"
#include "kvfile/platform/png_encoder.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

constexpr long kMaxSide = 0x7FFFFFFF;  // the 31-bit sides of IHDR

}  // namespace

void load_png(const Conversion& /*conv*/) {}

void png_check(const OutputImage& image) {
  if (image.width() == 0 || image.height() == 0)
    throw kvfile::Error{"The PNG image requires at least one pixel"};
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
}

void write_png(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err) {
  char line[128];
  std::snprintf(line, sizeof line, "Output: PNG, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), image.output_depth());
  err << line;
  kvfile::platform::encode_png(image, conv.colour_map, out);
}

}  // namespace kvfile

#endif

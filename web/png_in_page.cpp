// rfconv's PNG writer for the page. The native writer loads libpng at run time, which the browser does not
// have: the page makes the PNG itself with the browser's encoder from the same pixels (those of the GIF
// that rfconv writes for the same options), so the page never asks rfconv for -fn.
#include <ostream>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

void load_png(const Conversion&) {
  throw kvfile::Error{"PNG output is made by the page itself, not by rfconv"};
}

void png_check(const OutputImage&) {}

void write_png(const OutputImage&, const Conversion&, ByteSink&, std::ostream&) {}

}  // namespace kvfile

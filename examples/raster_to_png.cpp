// An example of the raster part: converts a screen dump (a raster file) to PNG as `rfconv -fn` does with
// no other option: the grey levels 0 to 3 white, light grey, dark grey and black. The loader reads the
// file into an image; the output image is what every writer writes (here neither enlarged nor framed,
// each grey level its own value); the PNG writer loads libpng (libpng16-16) when it is first asked to.
//
// Build against the installed library:
//   c++ -std=c++20 raster_to_png.cpp $(pkg-config --cflags --libs kvfile) -o raster_to_png
// Usage: raster_to_png dump.ras dump.png
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kvfile/error.h"
#include "kvfile/raster/byte_sink.h"
#include "kvfile/raster/conversion.h"
#include "kvfile/raster/output_image.h"
#include "kvfile/raster/raster.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: raster_to_png dump.ras dump.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s : Cannot open\n", argv[1]);
    return 1;
  }
  // The dump as the file holds it: not turned, and no "Input :" line written.
  kvfile::Image image;
  const kvfile::Load status = kvfile::load_raster(in, false, nullptr, image);
  if (status != kvfile::Load::kOk) {
    std::fprintf(stderr, "%s\n", kvfile::load_error(status, argv[1]).message.c_str());
    return 1;
  }

  const kvfile::OutputImage picture(image, kvfile::PixelMap{0, 1, 2, 3}, kvfile::Scale{});
  // The conversion's state as rfconv's command line leaves it with no option: the four grey levels'
  // colours, and the libpng to load.
  const kvfile::Conversion conversion;
  try {
    kvfile::png_check(picture);  // an image that PNG cannot hold ends here, before the output is made
    kvfile::load_png(conversion);
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) {
      std::fprintf(stderr, "%s : Cannot create\n", argv[2]);
      return 1;
    }
    kvfile::ByteSink sink(out);
    std::ostringstream info;  // the writer's "Output: PNG, ..." line, not shown here
    kvfile::write_png(picture, conversion, sink, info);
    sink.flush();
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s : Write error\n", argv[2]);
      return 1;
    }
  } catch (const kvfile::Error& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  return 0;
}

// PNG through libpng: an indexed-colour image (colour type 3), not interlaced, with no chunk but IHDR,
// PLTE, the image data and IEND. D is the output depth, 1 to 8; the bit depth B is the smallest of 1, 2,
// 4 and 8 that holds D.
//
//   chunk  contents
//   IHDR   width, height (1 to 2^31 - 1 each), bit depth B, colour type 3, compression 0, filter 0,
//          interlace 0
//   PLTE   colour map entries 0 to 2^D - 1 as red, green, blue
//   IDAT   the rows, top first, each a filter byte (0: none) and the pixels B bits each, most
//          significant bits first, the last byte completed with zero bits; deflated
//   IEND
//
// libpng reports its errors by longjmp to the setjmp of `encode`; that function therefore holds no object
// with a destructor, and everything it needs (the packed rows, the sink) is made by its caller.
//
// The program does not link libpng: its functions are looked up in the shared library when PNG output is
// chosen (kvfile/loader.h), so that the other formats start without libpng and the zlib and libm it pulls
// in.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "kvfile/error.h"
#include "kvfile/loader.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

constexpr long kMaxSide = 0x7FFFFFFF;  // the 31-bit sides of IHDR

// The libpng functions the writer uses. png_jmpbuf is a macro over set_longjmp_fn.
struct Png {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_write_fn) set_write_fn = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_longjmp) longjmp = nullptr;
  decltype(&png_set_user_limits) set_user_limits = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_set_filter) set_filter = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
};

void bind_png(kvfile::FunctionFinder& find, Png& png) {
  find(png.create_write_struct, "png_create_write_struct");
  find(png.create_info_struct, "png_create_info_struct");
  find(png.destroy_write_struct, "png_destroy_write_struct");
  find(png.set_write_fn, "png_set_write_fn");
  find(png.set_longjmp_fn, "png_set_longjmp_fn");
  find(png.longjmp, "png_longjmp");
  find(png.set_user_limits, "png_set_user_limits");
  find(png.set_IHDR, "png_set_IHDR");
  find(png.set_PLTE, "png_set_PLTE");
  find(png.set_filter, "png_set_filter");
  find(png.write_info, "png_write_info");
  find(png.write_row, "png_write_row");
  find(png.write_end, "png_write_end");
}

const kvfile::Library<Png>& png_library(const Conversion& conv) {
  return kvfile::load_library(conv.png_library, bind_png);
}

// The image being written on this thread: its libpng and its sink. libpng hands its callbacks only its
// own struct, and a pointer kept in there is read back only through libpng's functions, which a callback
// would have to find first: so the callbacks find the write here. write_png sets it for the length of
// one image; each thread has its own, so that images are written in any number of threads at once.
struct PngWrite {
  const Png& png;
  ByteSink& sink;
};
thread_local const PngWrite* writing = nullptr;

// Sets `writing` for its own lifetime.
class Writing {
 public:
  explicit Writing(const PngWrite& write) { writing = &write; }
  ~Writing() { writing = nullptr; }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

int bit_depth(int depth) {
  int bits = 1;
  while (bits < depth) bits *= 2;
  return bits;
}

// libpng's output: the bytes go to the sink, whose failures the frame sees when it closes the output.
void write_bytes(png_structp, png_bytep data, size_t length) {
  writing->sink.write(data, length);
}
void flush_bytes(png_structp) {}

// libpng's messages are not shown: an error ends the image, which the frame reports as a failed write.
[[noreturn]] void on_error(png_structp png, png_const_charp) {
  writing->png.longjmp(png, 1);
  std::abort();  // png_longjmp does not return
}
void on_warning(png_structp, png_const_charp) {}

// Writes the whole image; false after an error of libpng. Between setjmp and return, only libpng's
// frames and this one's trivial locals lie in the way of its longjmp.
bool encode(const Png& libpng, png_structp png, png_infop info, const OutputImage& image,
            const ColourMap& colours, OutputRows& rows) {
  if (setjmp(*libpng.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
  const int depth = image.output_depth();
  libpng.set_user_limits(png, kMaxSide, kMaxSide);  // the sides of PNG, not libpng's lower default
  libpng.set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                  static_cast<png_uint_32>(image.height()), bit_depth(depth), PNG_COLOR_TYPE_PALETTE,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const int entries = 1 << depth;
  for (int i = 0; i < entries; ++i) {
    const Rgb& rgb = colours[static_cast<size_t>(i)];
    palette[i] = {rgb.red, rgb.green, rgb.blue};
  }
  libpng.set_PLTE(png, info, palette, entries);
  libpng.set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  libpng.write_info(png, info);
  for (long y = 0; y < image.height(); ++y) libpng.write_row(png, rows.row(y));
  libpng.write_end(png, info);
  return true;
}

}  // namespace

void load_png(const Conversion& conv) {
  const kvfile::Library<Png>& library = png_library(conv);
  const std::string& name = conv.png_library;
  if (!library.opened) kvfile::fail_on(name, "cannot load the PNG library (Debian package libpng16-16)");
  if (library.missing != nullptr) {
    kvfile::fail_on(name, kvfile::format("no %s in the PNG library (libpng 1.6)", library.missing));
  }
}

void png_check(const OutputImage& image) {
  if (image.width() == 0 || image.height() == 0)
    throw kvfile::Error{"The PNG image requires at least one pixel"};
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
}

void write_png(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err) {
  const int depth = image.output_depth();
  char line[128];
  std::snprintf(line, sizeof line, "Output: PNG, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), depth);
  err << line;

  const Png& libpng = png_library(conv).functions;  // ready: load_png has passed
  OutputRows rows(image, bit_depth(depth), image.width());
  const PngWrite write{libpng, out};
  const Writing on(write);  // libpng may call on_error as soon as it makes its struct
  png_structp png = libpng.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  png_infop info = png != nullptr ? libpng.create_info_struct(png) : nullptr;
  if (info == nullptr) {
    libpng.destroy_write_struct(&png, nullptr);
    throw kvfile::Error{"Not enough memory", kvfile::ErrorKind::kMemory};
  }
  libpng.set_write_fn(png, nullptr, write_bytes, flush_bytes);
  const bool written = encode(libpng, png, info, image, conv.colour_map, rows);
  libpng.destroy_write_struct(&png, &info);
  if (!written) out.fail();
}

}  // namespace kvfile

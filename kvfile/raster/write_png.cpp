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
// chosen, so that the other formats start without libpng and the zlib and libm it pulls in.
#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"

namespace rfconv {

namespace {

constexpr long kMaxSide = 0x7FFFFFFF;  // the 31-bit sides of IHDR

// The libpng functions the writer uses, found by load_png. png_jmpbuf is a macro over set_longjmp_fn.
struct Png {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_write_fn) set_write_fn = nullptr;
  decltype(&png_get_io_ptr) get_io_ptr = nullptr;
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
Png libpng;
const char* png_library = kPngLibrary;

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

int bit_depth(int depth) {
  int bits = 1;
  while (bits < depth) bits *= 2;
  return bits;
}

// libpng's output: the bytes go to the sink, whose failures the frame sees when it closes the output.
void write_bytes(png_structp png, png_bytep data, size_t length) {
  static_cast<ByteSink*>(libpng.get_io_ptr(png))->write(data, length);
}
void flush_bytes(png_structp) {}

// libpng's messages are not shown: an error ends the image, which the frame reports as a failed write.
[[noreturn]] void on_error(png_structp png, png_const_charp) {
  libpng.longjmp(png, 1);
  std::abort();  // png_longjmp does not return
}
void on_warning(png_structp, png_const_charp) {}

// Writes the whole image; false after an error of libpng. Between setjmp and return, only libpng's
// frames and this one's trivial locals lie in the way of its longjmp.
bool encode(png_structp png, png_infop info, const OutputImage& image, const ColourMap& colours,
            OutputRows& rows) {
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

void set_png_library(const char* name) {
  png_library = name != nullptr ? name : kPngLibrary;
}

void load_png() {
  void* library = ::dlopen(png_library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    kvfile::fail_on(png_library, "cannot load the PNG library (Debian package libpng16-16)");
  const char* missing = nullptr;
  auto need = [&](const char* name, auto& function) {
    if (missing == nullptr && !bind(library, name, function)) missing = name;
  };
  need("png_create_write_struct", libpng.create_write_struct);
  need("png_create_info_struct", libpng.create_info_struct);
  need("png_destroy_write_struct", libpng.destroy_write_struct);
  need("png_set_write_fn", libpng.set_write_fn);
  need("png_get_io_ptr", libpng.get_io_ptr);
  need("png_set_longjmp_fn", libpng.set_longjmp_fn);
  need("png_longjmp", libpng.longjmp);
  need("png_set_user_limits", libpng.set_user_limits);
  need("png_set_IHDR", libpng.set_IHDR);
  need("png_set_PLTE", libpng.set_PLTE);
  need("png_set_filter", libpng.set_filter);
  need("png_write_info", libpng.write_info);
  need("png_write_row", libpng.write_row);
  need("png_write_end", libpng.write_end);
  if (missing != nullptr) {
    kvfile::fail_on(png_library, kvfile::format("no %s in the PNG library (libpng 1.6)", missing));
  }
}

void png_check(const OutputImage& image) {
  if (image.width() == 0 || image.height() == 0)
    throw kvfile::Error{"The PNG image requires at least one pixel"};
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
}

void write_png(const OutputImage& image, const ColourMap& colours, ByteSink& out, std::ostream& err) {
  const int depth = image.output_depth();
  char line[128];
  std::snprintf(line, sizeof line, "Output: PNG, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), depth);
  err << line;

  OutputRows rows(image, bit_depth(depth), image.width());
  png_structp png = libpng.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  png_infop info = png != nullptr ? libpng.create_info_struct(png) : nullptr;
  if (info == nullptr) {
    libpng.destroy_write_struct(&png, nullptr);
    throw kvfile::Error{"Not enough memory", kvfile::ErrorKind::kMemory};
  }
  libpng.set_write_fn(png, &out, write_bytes, flush_bytes);
  const bool written = encode(png, info, image, colours, rows);
  libpng.destroy_write_struct(&png, &info);
  if (!written) out.fail();
}

}  // namespace rfconv

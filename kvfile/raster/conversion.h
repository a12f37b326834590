// The conversion state that the command line sets, and the output formats and their writers.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/raster/byte_sink.h"
#include "kvfile/raster/output_image.h"

namespace kvfile {

struct Rgb {
  uint8_t red, green, blue;
};
using ColourMap = std::array<Rgb, 256>;  // the colour of each output value

// White, the two greys and black for the raster's grey levels 0 to 3; black for every other value.
ColourMap initial_colour_map();

// The format of a run without -f (and without an output name that chooses one).
inline constexpr char kDefaultFormat = 'g';
// The shared library that PNG output loads, unless the conversion names another.
inline constexpr const char* kPngLibrary = "libpng16.so.16";

struct Conversion {
  std::string input_name;        // empty: standard input
  std::string output_name;       // empty: standard output
  char format = kDefaultFormat;  // the option letter of the output format
  bool format_chosen = false;    // an -f option named a format
  std::string folder;            // -d<folder>: every file name is an input, each output in the folder
  bool quiet = false;            // -q: no banner, no "Input :" or "Output:" line
  bool rotate = false;
  Scale scale;
  PixelMap pixel_map{0, 1, 2, 3};
  ColourMap colour_map = initial_colour_map();
  std::string png_library = kPngLibrary;  // what PNG output loads (tests name others)
};

// A writer writes the whole output image, one that its format's check has passed, in the conversion's
// colours to `out` and its "Output" line to `err`; it leaves the stream open.
using WriteFn = void (*)(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
// Refuses an output image that the format cannot hold (its dimensions do not fit the header's fields, it
// has more colours than the format takes, ...): throws the kvfile::Error with the message for the user.
// Known from the header and the options alone, so that the run ends before the output is made.
using CheckFn = void (*)(const OutputImage& image);
inline constexpr const char* kTooLarge = "Output image too large";
// Makes ready what a writer needs from outside the program; throws the kvfile::Error where it cannot.
using LoadFn = void (*)(const Conversion& conv);

void write_gif(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
void gif_check(const OutputImage& image);
void write_pcx(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
void pcx_check(const OutputImage& image);
void write_png(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
void png_check(const OutputImage& image);
// Loads the conversion's libpng and finds the functions write_png uses, before any output is made; a run
// where that fails ends with the library's name. Once for the whole program (kvfile/loader.h).
void load_png(const Conversion& conv);
void write_raster(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
void raster_check(const OutputImage& image);
void write_sun(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err);
void sun_check(const OutputImage& image);

// One row per output format: a new format is its writer's file and one row of formats.cpp. The usage
// line's choice of formats and the help's line of them are made from the rows, in their order.
struct Writer {
  char letter;       // the letter of the -f option
  const char* name;  // the format's name in the help
  // The file name extensions (lower case, without the dot) that choose the format when no -f option
  // does, the first one also the extension of the outputs that -d names.
  std::array<const char*, 2> extensions;
  WriteFn write;
  CheckFn check;
  LoadFn load;  // nullptr: the writer needs nothing loaded
};
// The rows, in the order the usage line lists them.
std::span<const Writer> writers();
// The writer of the format with this option letter, or nullptr.
const Writer* find_writer(char letter);
// The writer whose extension the file name ends in (in any letter case), or nullptr.
const Writer* writer_for_name(std::string_view file_name);

}  // namespace kvfile

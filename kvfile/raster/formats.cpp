// The output formats: one row each, in the order of the usage line.
#include "kvfile/error.h"
#include "kvfile/file_name.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

// Keeps the output formats in one constant table and finds a row by its letter or by a file name's
// extension; both searches return a pointer into the table, which callers must not free, or null
// when no row matches.
constexpr Writer kWriters[] = {
    {'g', "GIF 87a", {"gif", nullptr}, write_gif, gif_check, nullptr},
    {'c', "raster file", {"ras", nullptr}, write_raster, raster_check, nullptr},
    {'p', "PCX 5", {"pcx", nullptr}, write_pcx, pcx_check, nullptr},
    {'s', "Sun raster", {"sun", "im1"}, write_sun, sun_check, nullptr},
    {'n', "PNG", {"png", nullptr}, write_png, png_check, load_png},
};

}  // namespace

ColourMap initial_colour_map() {
  ColourMap map{};  // 3 to 255 black
  map[0] = {255, 255, 255};
  map[1] = {170, 170, 170};
  map[2] = {85, 85, 85};
  return map;
}

std::span<const Writer> writers() {
  return kWriters;
}

const Writer* find_writer(char letter) {
  for (const Writer& row : kWriters) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

const Writer* writer_for_name(std::string_view file_name) {
  const std::string extension = kvfile::file_extension(file_name);
  if (extension.empty()) return nullptr;
  for (const Writer& row : kWriters) {
    for (const char* named : row.extensions) {
      // The null test comes first because a format with one extension has nullptr in its second
      // slot, and comparing a std::string with a null pointer is undefined. The extension im1
      // fails against sun, then matches and gives row 's'.
      if (named != nullptr && extension == named) return &row;
    }
  }
  return nullptr;
}

}  // namespace kvfile

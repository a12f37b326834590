// The output formats: one row each, in the order of the usage line.
#include <cctype>

#include "kvfile/raster/conversion.h"

namespace rfconv {

namespace {

constexpr Writer kWriters[] = {
    {'g', "GIF 87a", {"gif", nullptr}, write_gif, gif_check, nullptr},
    {'c', "raster file", {"ras", nullptr}, write_raster, raster_check, nullptr},
    {'p', "PCX 5", {"pcx", nullptr}, write_pcx, pcx_check, nullptr},
    {'s', "Sun raster", {"sun", "im1"}, write_sun, sun_check, nullptr},
    {'n', "PNG", {"png", nullptr}, write_png, png_check, load_png},
};

bool ends_in(std::string_view name, std::string_view extension) {
  if (name.size() <= extension.size() + 1 || name[name.size() - extension.size() - 1] != '.') return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != extension[i]) return false;
  }
  return true;
}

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
  for (const Writer& row : kWriters) {
    for (const char* extension : row.extensions) {
      if (extension != nullptr && ends_in(file_name, extension)) return &row;
    }
  }
  return nullptr;
}

}  // namespace rfconv

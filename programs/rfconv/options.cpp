// The command line: options first, each '-', its letter and its value text in one argument, applied in
// the order given; the first argument not beginning with '-' and the ones after it are the file names.
//
//   -b<w>[:<h>]              border: bw = w (0-9), bh = h (1-9) if given
//   -c<i>=<R>[:<G>[:<B>]]    colour map entry i (0-255): the components given (0-255)
//   -f[<l>]                  output format: g GIF, c raster, p PCX, s Sun raster, n PNG; none: unchanged
//   -i                       inverts the pixel map now: entries 0 <-> 3, 1 <-> 2 (the rest is ignored)
//   -p<v>=<i>                pixel map entry v (0-3) = i (0-255)
//   -r                       turns the image a quarter turn while loading (the rest is ignored)
//   -s<w>[:<h>]              scale: sx = w (1-9), sy = h (1-9) if given
//   -d<folder>               every file name is an input; each output goes into the folder
//   -q                       quiet: no banner, no "Input :" or "Output:" line (nothing after the q)
#include <utility>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"
#include "programs/rfconv/rfconv.h"

namespace rfconv {

namespace {

// Walks an option's value text.
struct Cursor {
  const std::string& text;
  size_t at;

  bool done() const { return at == text.size(); }
  // Takes `c` if it comes next.
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Takes the longest run of decimal digits, which must not be empty, and checks its value against
  // lo..hi once the run has ended. Runs too long for any range saturate, so they fail the check.
  bool number(long lo, long hi, long& value) {
    const size_t start = at;
    long v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (v <= 99999) v = v * 10 + (text[at] - '0');
      ++at;
    }
    value = v;
    return at > start && v >= lo && v <= hi;
  }
};

// "<w>[:<h>]": w from `w_low` to 9, then, when a colon follows, h from 1 to 9, and nothing after; `height`
// keeps its value when there is no h.
bool sides(Cursor& c, long w_low, int& width, int& height) {
  long w = 0, h = 0;
  if (!c.number(w_low, 9, w)) return false;
  const bool with_height = c.take(':');
  if (with_height && !c.number(1, 9, h)) return false;
  if (!c.done()) return false;
  width = static_cast<int>(w);
  if (with_height) height = static_cast<int>(h);
  return true;
}

bool border(Cursor& c, kvfile::Conversion& conv) {
  return sides(c, 0, conv.scale.bw, conv.scale.bh);
}

bool colour(Cursor& c, kvfile::Conversion& conv) {
  long i = 0, component[3] = {};
  if (!c.number(0, 255, i) || !c.take('=') || !c.number(0, 255, component[0])) return false;
  int given = 1;
  while (given < 3 && c.take(':')) {
    if (!c.number(0, 255, component[given++])) return false;
  }
  if (!c.done()) return false;
  kvfile::Rgb& rgb = conv.colour_map[static_cast<size_t>(i)];
  uint8_t* parts[3] = {&rgb.red, &rgb.green, &rgb.blue};
  for (int k = 0; k < given; ++k) *parts[k] = static_cast<uint8_t>(component[k]);
  return true;
}

bool format(Cursor& c, kvfile::Conversion& conv) {
  if (c.done()) return true;
  const char letter = c.text[c.at++];
  if (kvfile::find_writer(letter) == nullptr || !c.done()) return false;
  conv.format = letter;
  conv.format_chosen = true;
  return true;
}

bool invert(Cursor&, kvfile::Conversion& conv) {
  kvfile::PixelMap& m = conv.pixel_map;
  std::swap(m[0], m[3]);
  std::swap(m[1], m[2]);
  return true;
}

bool pixel(Cursor& c, kvfile::Conversion& conv) {
  long v = 0, i = 0;
  if (!c.number(0, 3, v) || !c.take('=') || !c.number(0, 255, i) || !c.done()) return false;
  conv.pixel_map[static_cast<size_t>(v)] = static_cast<uint8_t>(i);
  return true;
}

bool rotate(Cursor&, kvfile::Conversion& conv) {
  conv.rotate = true;
  return true;
}

bool scale(Cursor& c, kvfile::Conversion& conv) {
  return sides(c, 1, conv.scale.sx, conv.scale.sy);
}

bool folder(Cursor& c, kvfile::Conversion& conv) {
  if (c.done()) return false;
  conv.folder = c.text.substr(c.at);
  return true;
}

bool quiet(Cursor& c, kvfile::Conversion& conv) {
  conv.quiet = true;
  return c.done();
}

// Each option letter and what it does with its value text; false: the text breaks the option's rules.
struct Option {
  char letter;
  bool (*apply)(Cursor& value, kvfile::Conversion& conv);
};
constexpr Option kOptions[] = {
    {'b', border}, {'c', colour}, {'d', folder}, {'f', format}, {'i', invert},
    {'p', pixel},  {'q', quiet},  {'r', rotate}, {'s', scale},
};

}  // namespace

std::vector<std::string> parse_command_line(const std::vector<std::string>& args,
                                            kvfile::Conversion& conversion) {
  size_t i = 1;
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
    const std::string& arg = args[i];
    const Option* option = nullptr;
    for (const Option& row : kOptions) {
      if (arg.size() >= 2 && row.letter == arg[1]) option = &row;
    }
    if (option == nullptr) throw kvfile::usage_error(arg + " : Unknown option");
    Cursor value{arg, 2};
    if (!option->apply(value, conversion)) throw kvfile::usage_error(arg + " : Invalid option");
  }
  return {args.begin() + static_cast<long>(std::min(i, args.size())), args.end()};
}

}  // namespace rfconv

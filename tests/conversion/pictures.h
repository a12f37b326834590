// What the rfconv tests share: pictures to convert, the output values a conversion should give (worked out
// here from the picture, apart from the program's own code), and the ordinary image tools that read the
// output back as PNM.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "programs/rfconv/rfconv.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace rfconvtest {

using kvtest::RasterFile;

// rfconv with the arguments after its name, on the host's PNG library.
inline kvtest::RunResult convert(const std::vector<std::string>& args, const std::string& input = {},
                                 const rfconv::Host& host = {}) {
  std::vector<std::string> all{"rfconv"};
  all.insert(all.end(), args.begin(), args.end());
  const auto run = [&](auto&&... a) { return rfconv::run_with(host, a...); };
  return kvtest::run_program(run, all, input);
}

// The banner that starts every run's messages.
inline const std::string kBanner =
    "KV6040/KV6045 - Raster File Conversion Utility, Version 2.0\n"
    "Screen dumps of the KV6040/KV6045 logic analyzers, converted for Linux.\n";

inline const std::string kUsage =
    "Usage : rfconv [-b<w>[:<h>]] [-c<i>=<R>:<G>:<B>] [-fg|-fc|-fp|-fs|-fn] [-i] [-p<cv>=<i>] [-r] "
    "[-s<w>[:<h>]] "
    "[ifname [ofname]]\n";

// Pixels that look like noise, so that LZW finds few long strings and the table fills quickly.
inline unsigned noise(long x, long y) {
  uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return (h >> 15) & 3;
}

// A screen-like picture: flat areas, a waveform, some noise.
inline unsigned screen(long x, long y) {
  if (y % 16 == 0) return 3;
  if ((x / 8 + y / 8) % 5 == 0) return noise(x, y);
  return static_cast<unsigned>((y / 16 + x / 32) % 4);
}

// The conversion settings a test asks for, and the output value of every output pixel they give.
struct Expect {
  const RasterFile* file;
  int sx = 1, sy = 1, bw = 0, bh = 0;
  bool rotate = false;
  std::array<unsigned, 4> map{0, 1, 2, 3};
  unsigned border = 3;

  long image_width() const { return rotate ? file->height() : file->width(); }
  long image_height() const { return rotate ? file->width() : file->height(); }
  long width() const { return image_width() * sx + 2 * bw; }
  long height() const { return image_height() * sy + 2 * bh; }
  unsigned value(long X, long Y) const {
    long x = X - bw, y = Y - bh;
    if (x < 0 || y < 0 || x >= image_width() * sx || y >= image_height() * sy) return border;
    x /= sx, y /= sy;
    return map[rotate ? file->at(y, file->height() - 1 - x) : file->at(x, y)];
  }
};

struct Rgb {
  unsigned r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A decoded picture.
struct Picture {
  long width = -1, height = -1;
  std::vector<Rgb> pixels;
  std::string problem;  // why it could not be read, or the tool's complaints
  Rgb at(long x, long y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Reads a PNM file of any of the six kinds into RGB, scaled to 0..255.
inline Picture parse_pnm(const std::string& s) {
  Picture p;
  size_t at = 0;
  auto skip = [&] {
    while (at < s.size()) {
      if (s[at] == '#') {
        while (at < s.size() && s[at] != '\n') ++at;
      } else if (isspace(static_cast<unsigned char>(s[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  auto number = [&] {
    skip();
    long v = 0;
    while (at < s.size() && isdigit(static_cast<unsigned char>(s[at]))) v = v * 10 + (s[at++] - '0');
    return v;
  };
  if (s.size() < 2 || s[0] != 'P' || s[1] < '1' || s[1] > '6') {
    p.problem = "not a PNM file";
    return p;
  }
  const int kind = s[1] - '0';
  at = 2;
  p.width = number();
  p.height = number();
  const long maxval = kind == 1 || kind == 4 ? 1 : number();
  if (kind >= 4) ++at;  // the single white space before the raster
  const bool colour = kind == 3 || kind == 6, bits = kind == 1 || kind == 4;
  const long row_bytes = (p.width + 7) / 8;
  auto scale = [&](long v) { return static_cast<unsigned>(bits ? (v ? 0 : 255) : v * 255 / maxval); };
  for (long y = 0; y < p.height; ++y) {
    for (long x = 0; x < p.width; ++x) {
      long v[3];
      for (int k = 0; k < (colour ? 3 : 1); ++k) {
        if (kind <= 3) {
          v[k] = number();
        } else if (kind == 4) {
          size_t i = at + static_cast<size_t>(y * row_bytes + x / 8);
          v[k] = i < s.size() ? (static_cast<unsigned char>(s[i]) >> (7 - x % 8)) & 1 : 0;
        } else {
          v[k] = at < s.size() ? static_cast<unsigned char>(s[at++]) : 0;
        }
      }
      if (!colour) v[1] = v[2] = v[0];
      p.pixels.push_back({scale(v[0]), scale(v[1]), scale(v[2])});
    }
  }
  if (at > s.size() || (kind == 4 && at + static_cast<size_t>(row_bytes * p.height) > s.size())) {
    p.problem = "short PNM file";
  }
  return p;
}

inline bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command that writes a PNM file to its standard output. What it says on its standard error stream
// (apart from netpbm's "writing P?M file" notes) is a complaint about the file.
inline Picture decode(const std::string& command) {
  const std::string err_path = kvtest::temp_path("decode.err");
  std::string out;
  if (FILE* f = popen((command + " 2>" + err_path).c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (pclose(f) != 0) out.clear();
  }
  Picture p = parse_pnm(out);
  std::string complaints = kvtest::read_file(err_path);
  std::remove(err_path.c_str());
  size_t line = 0;
  while (line < complaints.size()) {
    size_t end = complaints.find('\n', line);
    if (end == std::string::npos) end = complaints.size();
    std::string text = complaints.substr(line, end - line);
    if (text.find("writing P") == std::string::npos && !text.empty()) p.problem += text + "\n";
    line = end + 1;
  }
  if (out.empty()) p.problem += "'" + command + "' failed\n";
  return p;
}

// The tools that read each output format back. `mono`: the tool shows a one-bit picture as black (1) on
// white (0), whatever colours the file names.
struct Decoder {
  std::string tool;
  std::string command;  // %s: the file
  bool mono_one_bit;
};

inline std::vector<Decoder> decoders_of(char format) {
  switch (format) {
    case 'g':
      return {{"giftopnm", "giftopnm '%s'", false}, {"convert", "convert 'gif:%s' -depth 8 ppm:-", false}};
    case 'p':
      return {{"pcxtoppm", "pcxtoppm '%s'", false}, {"convert", "convert 'pcx:%s' -depth 8 ppm:-", true}};
    case 's':
      return {{"rasttopnm", "rasttopnm '%s'", true}, {"convert", "convert 'sun:%s' -depth 8 ppm:-", true}};
    case 'n':
      return {{"pngtopnm", "pngtopnm '%s'", false}, {"convert", "convert 'png:%s' -depth 8 ppm:-", false}};
    default:
      return {};
  }
}

inline std::string with_file(std::string command, const std::string& path) {
  command.replace(command.find("%s"), 2, path);
  return command;
}

// Checks every pixel of the decoded picture against the colour of its expected output value.
inline void expect_picture(const Picture& p, const Expect& e, const std::array<Rgb, 256>& colours,
                           bool mono) {
  ASSERT_EQ(p.problem, "");
  ASSERT_EQ(p.width, e.width());
  ASSERT_EQ(p.height, e.height());
  for (long y = 0; y < e.height(); ++y) {
    for (long x = 0; x < e.width(); ++x) {
      const unsigned v = e.value(x, y);
      const Rgb want = mono ? (v ? Rgb{0, 0, 0} : Rgb{255, 255, 255}) : colours[v];
      ASSERT_EQ(p.at(x, y), want) << "pixel (" << x << ", " << y << "), value " << v;
    }
  }
}

inline std::array<Rgb, 256> initial_colours() {
  std::array<Rgb, 256> c{};
  c.fill({0, 0, 0});
  c[0] = {255, 255, 255};
  c[1] = {170, 170, 170};
  c[2] = {85, 85, 85};
  return c;
}

inline unsigned long be32_at(const std::string& s, size_t at) {
  unsigned long v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Checks an 8-bit Sun raster file (header, map, rows of one byte per pixel) against the output values.
inline void expect_sun_values(const std::string& sun, const Expect& e) {
  ASSERT_GE(sun.size(), 32u + 768u);
  ASSERT_EQ(be32_at(sun, 0), 0x59A66A95u);
  ASSERT_EQ(be32_at(sun, 12), 8u);
  const long width = static_cast<long>(be32_at(sun, 4)), height = static_cast<long>(be32_at(sun, 8));
  ASSERT_EQ(width, e.width());
  ASSERT_EQ(height, e.height());
  const long row = (width + 1) / 2 * 2;
  ASSERT_EQ(sun.size(), static_cast<size_t>(32 + 768 + row * height));
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const auto got = static_cast<unsigned char>(sun[static_cast<size_t>(32 + 768 + y * row + x)]);
      ASSERT_EQ(got, e.value(x, y)) << "pixel (" << x << ", " << y << ")";
    }
  }
}

// Writes the output to a file and has every decoder of the format read it back, pixel by pixel.
inline void expect_decoders_read(char format, const std::string& output, const Expect& e,
                                 const std::array<Rgb, 256>& colours, bool one_bit) {
  const std::string path = kvtest::temp_path(std::string("decoded.") + format);
  kvtest::write_file(path, output);
  for (const Decoder& d : decoders_of(format)) {
    SCOPED_TRACE(d.tool);
    ASSERT_TRUE(have_tool(d.tool)) << d.tool << " is needed (Debian packages netpbm, imagemagick)";
    expect_picture(decode(with_file(d.command, path)), e, colours, one_bit && d.mono_one_bit);
  }
  std::remove(path.c_str());
}

}  // namespace rfconvtest

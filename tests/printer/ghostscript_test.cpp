// The PostScript media rendered by Ghostscript: the page must show the picture that the raster image
// prints as, turned a quarter turn clockwise, its grey levels (light grey only at 75 dpi), the frame of a
// 720-pixel screen, and nothing outside the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/printer/print_support.h"

namespace {

using kvtest::RasterFile;
using rfprint_test::Picture;

// A rendered page of 8-bit grey pixels, top row first.
struct Page {
  long width = 0;
  long height = 0;
  std::string pixels;
  int at(long x, long y) const {
    return static_cast<unsigned char>(pixels[static_cast<size_t>(y * width + x)]);
  }
};

bool have_ghostscript() {
  return std::system("gs --version >/dev/null 2>&1") == 0;
}

// Renders at 600 dpi on a page of width x height device pixels. At 600 dpi a point is 25/3 pixels, so the
// prologue's origin (54, 60) is the pixel (450, 500) from the bottom left, and a dot of 24/25 point
// (75 dpi) is 8 pixels, one of 12/25 point (150 dpi) 4 pixels.
Page render(const std::string& postscript, long width, long height) {
  const std::string ps = kvtest::temp_path("page.ps");
  const std::string pgm = kvtest::temp_path("page.pgm");
  kvtest::write_file(ps, postscript);
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=pgmraw -r600 -g" +
                              std::to_string(width) + "x" + std::to_string(height) + " -sOutputFile=" + pgm +
                              " " + ps + " >/dev/null 2>&1";
  Page page;
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  const std::string bytes = kvtest::read_file(pgm);
  std::filesystem::remove(ps);
  std::filesystem::remove(pgm);
  // "P5", width, height and 255, separated by blanks and "#" comment lines, one blank, then the pixels.
  size_t at = 2;
  long fields[3] = {0, 0, 0};
  for (long& f : fields) {
    while (at < bytes.size() && (isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') at = bytes.find('\n', at);
      if (at == std::string::npos) break;
      ++at;
    }
    while (at < bytes.size() && isdigit(static_cast<unsigned char>(bytes[at])))
      f = f * 10 + (bytes[at++] - '0');
  }
  ++at;
  if (bytes.compare(0, 2, "P5") != 0 || fields[0] != width || fields[1] != height ||
      bytes.size() != at + static_cast<size_t>(width * height)) {
    ADD_FAILURE() << "no page of " << width << " x " << height << " from gs";
    return page;
  }
  page.width = width;
  page.height = height;
  page.pixels = bytes.substr(at);
  return page;
}

constexpr long kLeft = 450;
constexpr long kBottom = 500;
constexpr long kMargin = 40;

// Checks the page against the grid of samples the image must show: `grey(i, j)` for sample i along a
// line (from the left) of line j (from the top), samples of `size` pixels; everything else white.
template <class Grey>
void expect_page(const Page& page, long samples, long lines, long size, Grey grey) {
  ASSERT_GT(page.width, 0);
  long wrong = 0;
  for (long j = 0; j < lines; ++j) {
    for (long i = 0; i < samples; ++i) {
      const long x = kLeft + size * i + size / 2;
      const long y = page.height - 1 - (kBottom + size * (lines - 1 - j) + size / 2);
      const int want = grey(i, j);
      if (std::abs(page.at(x, y) - want) > 3 && wrong++ < 5) {
        ADD_FAILURE() << "sample " << i << " of line " << j << ": grey " << page.at(x, y) << ", want "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  long outside = 0;
  const long right = kLeft + size * samples;
  const long top = page.height - (kBottom + size * lines);
  for (long y = 0; y < page.height; ++y) {
    for (long x = 0; x < page.width; ++x) {
      const bool inside = x >= kLeft && x < right && y >= top && y < page.height - kBottom;
      if (!inside && page.at(x, y) != 255) ++outside;
    }
  }
  EXPECT_EQ(outside, 0) << "pixels painted outside the image";
}

std::vector<RasterFile> images() {
  return {
      RasterFile(30, 20, 2, [](long x, long y) { return static_cast<unsigned>((x / 4 + y / 3) % 4); }),
      RasterFile(720, 5, 2, [](long x, long y) { return static_cast<unsigned>((x + y) % 4); }),
      RasterFile(17, 11, 1, [](long x, long y) { return static_cast<unsigned>((x / 3 + y) % 2); }),
  };
}

// 75 dpi: one 2-bit sample per pixel, its grey the pixel's level (light grey included): 255 - 85 v.
TEST(Ghostscript, Postscript75dpiShowsEveryGreyLevel) {
  ASSERT_TRUE(have_ghostscript()) << "Ghostscript (gs, Debian package ghostscript) is needed";
  for (const RasterFile& file : images()) {
    SCOPED_TRACE(file.width());
    const kvtest::RunResult r = rfprint_test::print("Postscript_75dpi", file.bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture picture{file, false};
    const long samples = file.height();
    const long lines = picture.columns();
    const Page page = render(r.out, kLeft + 8 * samples + kMargin, kBottom + 8 * lines + kMargin);
    expect_page(page, samples, lines, 8, [&](long i, long j) {
      return 255 - 85 * static_cast<int>(picture.level(picture.first() + j, file.height() - 1 - i));
    });
  }
}

// 150 dpi: 1-bit samples, two per pixel each way, black where the dot picture has a dot; light grey
// prints white.
TEST(Ghostscript, Postscript150dpiShowsTheDotPicture) {
  ASSERT_TRUE(have_ghostscript()) << "Ghostscript (gs, Debian package ghostscript) is needed";
  for (const RasterFile& file : images()) {
    SCOPED_TRACE(file.width());
    const kvtest::RunResult r = rfprint_test::print("Postscript_150dpi", file.bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture picture{file};
    const rfprint_test::Dots dots = picture.dots(2);
    const long samples = 2 * file.height();
    const long lines = 2 * picture.columns();
    const Page page = render(r.out, kLeft + 4 * samples + kMargin, kBottom + 4 * lines + kMargin);
    expect_page(page, samples, lines, 4, [&](long i, long j) {
      return dots.at(static_cast<size_t>(j), static_cast<size_t>(i)) ? 0 : 255;
    });
  }
}

}  // namespace

// The raster writer: the raster file itself, read back by the loader and by rfconv.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "kvfile/raster/raster.h"
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// Converts rasters to the program's own raster format with -fc and checks the bytes that come out.
// A plain conversion must reproduce the input file exactly, and hand-worked rows fix the bit order
// and the padding to 16-bit words. Conversions with options are read back through load_raster and
// compared pixel by pixel with an Expect, and those of depth 2 go through rfconv once more as Sun
// output. One test checks that a refused conversion leaves an existing output file alone.
TEST(RasterOut, PlainConversionGivesTheSameFile) {
  for (int depth : {1, 2}) {
    // The widths lie on both sides of a word boundary: at depth 1, 16 pixels fill one word and 17
    // need a second.
    for (long width : {1L, 3L, 10L, 16L, 17L, 99L}) {
      SCOPED_TRACE(testing::Message() << width << " wide, depth " << depth);
      RasterFile file(width, 4, depth, noise);
      kvtest::RunResult r = convert({"-fc"}, file.bytes());
      ASSERT_EQ(r.status, 0);
      EXPECT_NE(r.err.find("Output: Version 0, Width = " + std::to_string(width) +
                           ", Height = 4, Depth = " + std::to_string(depth) + "\n"),
                std::string::npos);
      EXPECT_EQ(r.out, file.bytes());
      // Padding bits and the header's version and data size are written anew.
      RasterFile odd = file;
      // A data size of 1 is less than the rows of any of these files take, so the conversion
      // passes only if it does not rely on that field.
      odd.padding = 1, odd.version = 3, odd.data_size = 1;
      EXPECT_EQ(convert({"-fc"}, odd.bytes()).out, file.bytes());
    }
  }
}

TEST(RasterOut, NarrowRowsAreWholeWords) {
  RasterFile ten(10, 1, 1, [](long x, long) { return x >= 8 ? 1u : 0u; });
  // The 16-byte header is skipped. Pixels 8 and 9 are the top bits of the second byte, 11000000 =
  // C0. The length 2 is given because the first byte is zero and would end the literal.
  EXPECT_EQ(convert({"-fc"}, ten.bytes()).out.substr(16), std::string("\x00\xC0", 2));
  RasterFile three(3, 1, 1, [](long, long) { return 1u; });
  // Three pixels need one byte, 11100000 = E0, but the row is filled up to two.
  EXPECT_EQ(convert({"-fc"}, three.bytes()).out.substr(16), std::string("\xE0\x00", 2));
}

TEST(RasterOut, MoreThanFourColoursLeavesTheFileAsItWas) {
  const std::string in = kvtest::temp_path("many.ras"), out = kvtest::temp_path("many-out.ras");
  kvtest::write_file(in, RasterFile(4, 4, 2, noise).bytes());
  kvtest::write_file(out, "old contents");
  // Mapping 3 to 4 calls for a fifth colour number, which two bits cannot hold.
  kvtest::RunResult r = convert({"-fc", "-p3=4", in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kBanner + "Input : Version 0, Width = 4, Height = 4, Depth = 2\n" +
                       "Corvina image requires more than 4 colors\n");
  // The refusal has to come before the output file is opened for writing, since opening would
  // already empty it.
  EXPECT_EQ(kvtest::read_file(out), "old contents");
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(RasterOut, ReadBackByTheLoaderAndByRfconv) {
  const RasterFile two(23, 9, 2, screen), one(19, 7, 1, noise);
  struct Case {
    const char* what;
    const RasterFile* file;
    std::vector<std::string> args;
    Expect expect;
    int depth;
  } cases[] = {
      {"inverted", &two, {"-i"}, {&two, 1, 1, 0, 0, false, {3, 2, 1, 0}, 0}, 2},
      {"turned, scaled, framed",
       &two,
       {"-r", "-s2:3", "-b1:2"},
       {&two, 2, 3, 1, 2, true, {0, 1, 2, 3}, 3},
       2},
      {"depth 1 framed", &one, {"-b3:1", "-s4:1"}, {&one, 4, 1, 3, 1, false, {0, 1, 2, 3}, 1}, 1},
      {"depth 1 raised to depth 2", &one, {"-p1=3", "-b1"}, {&one, 1, 1, 1, 0, false, {0, 3, 2, 3}, 3}, 2},
      {"depth 2 lowered to depth 1",
       &two,
       {"-p1=0", "-p2=1", "-p3=1", "-b0:1"},
       {&two, 1, 1, 0, 1, false, {0, 0, 1, 1}, 0},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("-fc");
    kvtest::RunResult r = convert(args, c.file->bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    // Rows are rounded up to 16-bit words. The turned case is 9 * 2 + 2 = 20 pixels wide, 40 bits,
    // so (40 + 15) / 16 * 2 = 6 bytes; its 73 rows make 438 bytes of data.
    const long stride = (c.expect.width() * c.depth + 15) / 16 * 2;
    EXPECT_EQ(be32_at(r.out, 12), static_cast<unsigned long>(c.expect.height() * stride));
    EXPECT_EQ(r.out.size(), static_cast<size_t>(16 + c.expect.height() * stride));

    std::istringstream in(r.out);
    kvfile::Image image;
    ASSERT_EQ(kvfile::load_raster(in, false, nullptr, image), kvfile::Load::kOk);
    ASSERT_EQ(image.depth, c.depth);
    ASSERT_EQ(image.width, c.expect.width());
    ASSERT_EQ(image.height, c.expect.height());
    for (long y = 0; y < image.height; ++y) {
      for (long x = 0; x < image.width; ++x) ASSERT_EQ(kvfile::pixel_at(image, x, y), c.expect.value(x, y));
      // Zero bits after the last pixel.
      for (long bit = image.width * image.depth; bit < stride * 8; ++bit) {
        // For the 20-pixel row above these are bits 40 to 47.
        ASSERT_EQ(image.rows[static_cast<size_t>(y)][static_cast<size_t>(bit / 8)] >> (7 - bit % 8) & 1, 0);
      }
    }
    // rfconv reads its own output: converted on to 8-bit Sun raster, the values stay.
    if (c.depth == 2) {
      kvtest::RunResult sun = convert({"-fs"}, r.out);
      ASSERT_EQ(sun.status, 0);
      // The second run has no options that change the picture, so the expectation of the first
      // holds unchanged.
      Expect same = c.expect;
      expect_sun_values(sun.out, same);
    }
  }
}

}  // namespace

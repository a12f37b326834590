// The output image: its size, depth and border value, and the packed rows that the writers read.
#include "kvfile/raster/output_image.h"

#include <sstream>
#include <string>

#include "kvfile/raster/byte_sink.h"
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

kvfile::Image load(const RasterFile& file) {
  std::istringstream in(file.bytes());
  kvfile::Image image;
  EXPECT_EQ(kvfile::load_raster(in, false, nullptr, image), kvfile::Load::kOk);
  return image;
}

TEST(OutputImage, DepthAndBorderValue) {
  const RasterFile one(6, 2, 1, noise), two(6, 2, 2, noise);
  struct Case {
    const char* what;
    const RasterFile* file;
    kvfile::PixelMap map;
    kvfile::Scale scale;
    int depth;
    unsigned border;
  } cases[] = {
      {"depth 2, initial map", &two, {0, 1, 2, 3}, {}, 2, 3},
      {"depth 1, initial map", &one, {0, 1, 2, 3}, {}, 1, 1},
      {"depth 1, initial map, border", &one, {0, 1, 2, 3}, {1, 1, 2, 2}, 1, 1},
      {"depth 1, -p1=3", &one, {0, 3, 2, 3}, {}, 2, 3},
      {"depth 1 cannot select entry 3", &one, {0, 1, 2, 200}, {}, 1, 1},
      {"depth 2, -p3=9", &two, {0, 1, 2, 9}, {}, 4, 9},
      {"depth 2, -p3=16", &two, {0, 1, 2, 16}, {}, 5, 16},
      {"depth 2, -p0=255", &two, {255, 1, 2, 3}, {}, 8, 3},
      {"depth 2, all white", &two, {0, 0, 0, 0}, {}, 1, 0},
      {"depth 2, two values", &two, {1, 0, 1, 0}, {1, 1, 3, 0}, 1, 0},
      {"depth 2, -p3=4", &two, {0, 1, 2, 4}, {}, 3, 4},
      // Entry 3 borders a depth-1 image whose pixels need 2 bits: the border needs 8.
      {"depth 1, -p1=3 -p3=200", &one, {0, 3, 2, 200}, {}, 2, 200},
      {"depth 1, -p1=3 -p3=200 -b2", &one, {0, 3, 2, 200}, {1, 1, 2, 0}, 8, 200},
      {"depth 1, -p1=3 -p3=200 -b0:1", &one, {0, 3, 2, 200}, {1, 1, 0, 1}, 8, 200},
      {"depth 1, -p1=3 -p3=4 -b1", &one, {0, 3, 2, 4}, {1, 1, 1, 0}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvfile::Image image = load(*c.file);
    kvfile::OutputImage out(image, c.map, c.scale);
    EXPECT_EQ(out.output_depth(), c.depth);
    EXPECT_EQ(out.border_value(), c.border);
  }
}

TEST(OutputImage, Size) {
  kvfile::Image image;
  image.width = 640, image.height = 480, image.depth = 2;
  kvfile::OutputImage out(image, {0, 1, 2, 3}, {2, 2, 4, 4});
  EXPECT_EQ(out.width(), 1288);
  EXPECT_EQ(out.height(), 968);
  image.width = 32767, image.height = 32767;
  kvfile::OutputImage big(image, {0, 1, 2, 3}, {9, 9, 9, 9});
  EXPECT_EQ(big.width(), 294921);  // past 16 bits
  EXPECT_EQ(big.height(), 294921);
}

// Every pixel of a packed row is out_pixel at its place, and out_pixel is the value worked out independently
// from the picture; the pixels after the width are border pixels and the bits after the last pixel zero.
// Widths of every remainder against the raster bytes, scales and borders that put the table's entries at
// every bit position, and rows asked for out of order (a repeated raster row is packed once).
TEST(OutputImage, PackedRowsAndOutPixelAgree) {
  for (int depth : {1, 2}) {
    for (long width : {0L, 1L, 3L, 8L, 13L, 17L}) {
      const RasterFile file(width, 5, depth, noise);
      kvfile::Image image = load(file);
      for (kvfile::Scale s : {kvfile::Scale{1, 1, 0, 0},
                              {3, 2, 0, 0},
                              {1, 1, 1, 0},
                              {1, 1, 0, 3},
                              {2, 3, 4, 1},
                              {5, 1, 3, 0},
                              {9, 9, 9, 9}}) {
        // The initial map keeps the raster's own bytes where the output packs pixels as the raster does.
        for (kvfile::PixelMap map : {kvfile::PixelMap{7, 5, 4, 6}, kvfile::PixelMap{0, 1, 2, 3}}) {
          kvfile::OutputImage out(image, map, s);
          Expect e{
              &file, s.sx, s.sy, s.bw, s.bh, false, {map[0], map[1], map[2], map[3]}, out.border_value()};
          ASSERT_EQ(out.width(), e.width());
          ASSERT_EQ(out.height(), e.height());
          for (int bits : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << "map entry 3 " << int{map[3]} << " depth " << depth
                                            << " width " << width << " scale " << s.sx << ":" << s.sy
                                            << " border " << s.bw << ":" << s.bh << " bits " << bits);
            const long pixels = out.width() + 11;
            kvfile::OutputRows rows(out, bits, pixels);
            ASSERT_EQ(rows.size(), static_cast<size_t>((pixels * bits + 7) / 8));
            const unsigned mask = (1u << bits) - 1;
            std::vector<long> order;
            for (long y = 0; y < out.height(); ++y) order.push_back(y);
            for (long y = out.height() - 1; y >= 0; y -= 2) order.push_back(y);
            for (long y : order) {
              const uint8_t* row = rows.row(y);
              for (long x = 0; x < pixels; ++x) {
                const long bit = x * bits;
                const unsigned v = row[bit / 8] >> (8 - bits - bit % 8) & mask;
                const unsigned want = x < out.width() ? out.out_pixel(x, y) : out.border_value();
                ASSERT_EQ(v, want & mask) << x << ", " << y;
                if (x < out.width()) {
                  ASSERT_EQ(out.out_pixel(x, y), e.value(x, y)) << x << ", " << y;
                }
              }
              const long used = pixels * bits;
              if (used % 8 != 0) {
                ASSERT_EQ(row[used / 8] & ((1u << (8 - used % 8)) - 1), 0u) << y;
              }
            }
          }
        }
      }
    }
  }
}

// A picture of depth 2 with more than half a megabyte of raster bytes, whose bytes of one pixel each come
// from a vector loop wherever the processor has one: rows of 45 whole 16-byte pieces (22 of 32 bytes and
// 19 more), 3 bytes more and a pixel, with and without a border and a vertical scale, each byte of every
// row out_pixel at its place.
TEST(OutputImage, ByteRowsOfALargePictureAgreeWithOutPixel) {
  const RasterFile file(4 * 723 + 1, 730, 2, noise);
  kvfile::Image image = load(file);
  for (kvfile::Scale s : {kvfile::Scale{1, 1, 0, 0}, {1, 2, 3, 1}}) {
    for (kvfile::PixelMap map : {kvfile::PixelMap{7, 5, 4, 6}, kvfile::PixelMap{0, 1, 2, 3}}) {
      kvfile::OutputImage out(image, map, s);
      kvfile::OutputRows rows(out, 8, out.width());
      for (long y = 0; y < out.height(); ++y) {
        const uint8_t* row = rows.row(y);
        for (long x = 0; x < out.width(); ++x) {
          ASSERT_EQ(row[x], out.out_pixel(x, y))
              << "map entry 0 " << int{map[0]} << " scale " << s.sy << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Rows of every length up to three 32-byte pieces of the vector loops and a piece of 16 more, and the
// pixels after them: each byte out_pixel at its place, whatever part of a row the loops leave to the
// table.
TEST(OutputImage, ByteRowsOfEveryLengthAgreeWithOutPixel) {
  for (long width = 1; width <= 4 * 112 + 3; ++width) {
    const RasterFile file(width, 3, 2, noise);
    kvfile::Image image = load(file);
    const kvfile::OutputImage out(image, {7, 5, 4, 6}, {});
    kvfile::OutputRows rows(out, 8, out.width());
    for (long y = 0; y < out.height(); ++y) {
      const uint8_t* row = rows.row(y);
      for (long x = 0; x < out.width(); ++x) ASSERT_EQ(row[x], out.out_pixel(x, y)) << width << " at " << x;
    }
  }
}

// write_to writes exactly the rows row() gives, in order: rows packed in place in the output's block across
// its hand-overs (rows that do not divide the block), past the first 256 KiB where the hand-overs grow,
// border rows, rows repeated by a vertical scale, and rows longer than the block itself.
TEST(OutputImage, WriteToWritesTheRowsRowGives) {
  struct Case {
    long width, height;
    int depth, bits;
    kvfile::Scale scale;
  };
  for (const Case& c : {Case{997, 150, 2, 8, {1, 1, 0, 0}}, Case{997, 150, 2, 8, {1, 1, 3, 2}},
                        Case{997, 400, 2, 8, {1, 1, 0, 0}}, Case{997, 200, 2, 8, {1, 2, 0, 0}},
                        Case{333, 90, 1, 4, {3, 1, 0, 1}}, Case{500, 40, 2, 8, {2, 3, 1, 1}},
                        Case{30000, 3, 2, 8, {3, 1, 0, 1}}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << c.depth << " bits "
                                    << c.bits << " scale " << c.scale.sx << ":" << c.scale.sy);
    const RasterFile file(c.width, c.height, c.depth, noise);
    kvfile::Image image = load(file);
    const kvfile::OutputImage out(image, {7, 5, 4, 6}, c.scale);
    kvfile::OutputRows rows(out, c.bits, out.width() + 5);
    std::string want;
    for (long y = 0; y < out.height(); ++y)
      want.append(reinterpret_cast<const char*>(rows.row(y)), rows.size());
    std::ostringstream written;
    {
      kvfile::OutputRows fresh(out, c.bits, out.width() + 5);
      kvfile::ByteSink sink(written);
      fresh.write_to(sink);
      sink.flush();
    }
    ASSERT_EQ(written.str().size(), want.size());
    EXPECT_TRUE(written.str() == want);
  }
}

}  // namespace

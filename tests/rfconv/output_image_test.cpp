// The output image: its size, depth and border value, and the walk along a row that the writers use.
#include "rfconv/output_image.h"

#include <sstream>

#include "tests/rfconv/pictures.h"

namespace {

using namespace rfconvtest;

// Returns a value, so it can use only EXPECT_EQ: gtest's ASSERT macros need a void function. A
// failed load is reported, but the caller still goes on with whatever image holds.
raster::Image load(const RasterFile& file) {
  std::istringstream in(file.bytes());
  raster::Image image;
  EXPECT_EQ(raster::load_raster(in, false, nullptr, image), raster::Load::kOk);
  return image;
}

// The rows separate what the pixels need from what the border needs. With map {0, 3, 2, 200} a
// depth-1 image yields only 0 and 3, so 2 bits do; any border width or height brings in 200, and
// the depth becomes 8. Where both mapped pixels of a depth-1 image fit one bit, the expected
// border is 1, whatever entry 3 holds.
TEST(OutputImage, DepthAndBorderValue) {
  const RasterFile one(6, 2, 1, noise), two(6, 2, 2, noise);
  struct Case {
    const char* what;
    const RasterFile* file;
    rfconv::PixelMap map;
    rfconv::Scale scale;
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
    raster::Image image = load(*c.file);
    rfconv::OutputImage out(image, c.map, c.scale);
    EXPECT_EQ(out.output_depth(), c.depth);
    EXPECT_EQ(out.border_value(), c.border);
  }
}

TEST(OutputImage, Size) {
  raster::Image image;
  // Only the dimensions are set and no rows are loaded, so this test can ask for sizes but not for
  // pixels.
  image.width = 640, image.height = 480, image.depth = 2;
  rfconv::OutputImage out(image, {0, 1, 2, 3}, {2, 2, 4, 4});
  // The border counts on both sides: 640 x 2 + 2 x 4 = 1288, and 480 x 2 + 2 x 4 = 968.
  EXPECT_EQ(out.width(), 1288);
  EXPECT_EQ(out.height(), 968);
  image.width = 32767, image.height = 32767;
  rfconv::OutputImage big(image, {0, 1, 2, 3}, {9, 9, 9, 9});
  EXPECT_EQ(big.width(), 294921);  // past 16 bits
  EXPECT_EQ(big.height(), 294921);
}

// Every pixel the row walk hands over is out_pixel at its place, and out_pixel is the value worked out
// independently from the picture.
TEST(OutputImage, RowWalkAndOutPixelAgree) {
  for (int depth : {1, 2}) {
    const RasterFile file(13, 7, depth, noise);
    raster::Image image = load(file);
    for (rfconv::Scale s :
         {rfconv::Scale{1, 1, 0, 0}, {3, 2, 0, 0}, {1, 1, 2, 0}, {1, 1, 0, 3}, {2, 3, 4, 1}, {9, 9, 9, 9}}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " scale " << s.sx << ":" << s.sy << " border "
                                      << s.bw << ":" << s.bh);
      // Four different values, all above 3, so a raw pixel value passed through unmapped cannot
      // match.
      const rfconv::PixelMap map{7, 5, 4, 6};
      rfconv::OutputImage out(image, map, s);
      // The border value comes from out itself; the table in DepthAndBorderValue is what pins it.
      Expect e{&file, s.sx, s.sy, s.bw, s.bh, false, {7, 5, 4, 6}, out.border_value()};
      ASSERT_EQ(out.width(), e.width());
      ASSERT_EQ(out.height(), e.height());
      for (long y = 0; y < out.height(); ++y) {
        long x = 0;
        // A failing ASSERT leaves only the lambda, so the walk carries on with x not advanced.
        out.for_each_pixel(y, [&](unsigned v) {
          ASSERT_LT(x, out.width());
          ASSERT_EQ(v, out.out_pixel(x, y));
          ASSERT_EQ(v, e.value(x, y)) << x << ", " << y;
          ++x;
        });
        // Catches a row that ends early, which the checks inside the walk cannot see.
        ASSERT_EQ(x, out.width());
      }
    }
  }
}

}  // namespace

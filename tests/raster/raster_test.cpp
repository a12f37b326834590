/*
 * Builds raster files in memory and checks what load_raster makes of them: the status, the pixels,
 * the row stride and the text of the information line. RasterFile or raster_header supplies the
 * bytes, load() runs them through a string stream, and pixel_at reads the resulting Image back for
 * comparison with the source. The same path is taken with and without the clockwise turn, while
 * load_error is tested on its own from a status.
 */
#include "kvfile/raster/raster.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/raster_builder.h"

namespace {

using kvfile::Image;
using kvfile::Load;
using kvtest::RasterFile;

struct Loaded {
  Load status;
  Image image;
  std::string info;  // rfconv's "Input :" line
};

// Captures the information line whatever the status is, so tests of failures can check how far the
// header was read. Each call starts with a new stream and an empty Image, and nothing carries over
// between cases.
Loaded load(const std::string& bytes, bool rotate = false) {
  std::istringstream in(bytes);
  std::ostringstream info;
  Loaded r;
  r.status = kvfile::load_raster(in, rotate, &info, r.image);
  r.info = info.str();
  return r;
}

// A picture whose pixels differ from their neighbours.
unsigned pattern(long x, long y) {
  // For coordinates from zero up the value is 0 to 4; at (2, 1) it is (14 + 3 + 2) % 5 = 4. The
  // tests take their expected pixels from file.at, not from a second call of this function.
  return static_cast<unsigned>((x * 7 + y * 3 + x * y) % 5);
}

TEST(RasterLoad, PixelsLandWhereTheFileHasThem) {
  for (int depth : {1, 2}) {
    // At depth 1, widths 1, 3, 10 and 17 leave padding at the end of the row; 640 fills its words
    // exactly at both depths.
    for (long width : {1L, 3L, 10L, 17L, 640L}) {
      RasterFile file(width, 5, depth, pattern);
      file.padding = 1;  // padding bits carry no meaning
      Loaded r = load(file.bytes());
      ASSERT_EQ(r.status, Load::kOk);
      EXPECT_EQ(r.image.width, width);
      EXPECT_EQ(r.image.height, 5);
      EXPECT_EQ(r.image.stride, file.stride());
      // Stops the test on a wrong row count, because the loop below reads all five rows by index.
      ASSERT_EQ(r.image.rows.size(), 5u);
      for (long y = 0; y < 5; ++y) {
        for (long x = 0; x < width; ++x) ASSERT_EQ(kvfile::pixel_at(r.image, x, y), file.at(x, y));
      }
    }
  }
}

// The stride is in bytes, with the row's bits rounded up to 16: 17 pixels of one bit take 32 bits,
// hence 4 bytes.
TEST(RasterLoad, RowStrideIsWholeWords) {
  EXPECT_EQ(kvfile::row_stride(10, 1), 2);
  EXPECT_EQ(kvfile::row_stride(3, 1), 2);
  EXPECT_EQ(kvfile::row_stride(17, 1), 4);
  EXPECT_EQ(kvfile::row_stride(640, 2), 160);
  EXPECT_EQ(kvfile::row_stride(32767, 2), 8192);  // past 16 bits in the product
  RasterFile file(640, 480, 2);
  // A 16-byte header and 480 rows of 160 bytes: 16 + 76800.
  EXPECT_EQ(file.bytes().size(), 76816u);
  EXPECT_EQ(load(file.bytes()).status, Load::kOk);
}

TEST(RasterLoad, PixelNineOfATenWideRowIsBitSixOfByteOne) {
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end. The leftmost pixel is a byte's highest bit, so pixel 9 is 0x40 of the second byte.
  std::string bytes = kvtest::raster_header(10, 1, 1) + std::string("\x00\x40", 2);
  Loaded r = load(bytes);
  ASSERT_EQ(r.status, Load::kOk);
  EXPECT_EQ(kvfile::pixel_at(r.image, 9, 0), 1u);
  for (long x = 0; x < 9; ++x) EXPECT_EQ(kvfile::pixel_at(r.image, x, 0), 0u);
}

TEST(RasterLoad, VersionAndDataSizeAreNotChecked) {
  RasterFile file(4, 2, 2, pattern);
  file.version = 7;
  // The rows really take 4 bytes, two for each of the two rows; the loader goes by the dimensions
  // instead.
  file.data_size = 12345;
  Loaded r = load(file.bytes());
  EXPECT_EQ(r.status, Load::kOk);
  EXPECT_EQ(r.info, "Input : Version 7, Width = 4, Height = 2, Depth = 2\n");
}

// Zero is a valid height, unlike a negative one: the header alone makes a complete file.
TEST(RasterLoad, HeightZeroReadsNoRows) {
  Loaded r = load(kvtest::raster_header(5, 0, 2));
  EXPECT_EQ(r.status, Load::kOk);
  EXPECT_TRUE(r.image.rows.empty());
}

TEST(RasterLoad, FailuresAndTheirMessages) {
  RasterFile good(8, 3, 1, pattern);
  RasterFile swapped = good;
  swapped.magic = 0x26590A61;
  // The header is 16 bytes and a row of 8 one-bit pixels takes 2, so 16 + 2 * 2 bytes hold two of
  // the three rows. The information line appears once the depth has been read, before depth and
  // size are judged: a cut at 10 bytes leaves it out, one at 14 does not. Height 0x8000 is read as
  // a signed 16-bit number, -32768.
  struct Case {
    const char* what;
    std::string bytes;
    Load status;
    const char* info;  // the "Input :" line, or "" when the header never got that far
  } cases[] = {
      {"magic in the wrong byte order", swapped.bytes(), Load::kNoRasterFile, ""},
      {"fewer than four bytes", std::string("\x61\x0A\x59", 3), Load::kNoRasterFile, ""},
      {"empty input", "", Load::kNoRasterFile, ""},
      {"depth 3", kvtest::raster_header(8, 3, 3), Load::kBadDepth,
       "Input : Version 0, Width = 8, Height = 3, Depth = 3\n"},
      {"depth 0", kvtest::raster_header(8, 3, 0), Load::kBadDepth,
       "Input : Version 0, Width = 8, Height = 3, Depth = 0\n"},
      {"negative width", kvtest::raster_header(-8, 3, 1), Load::kBadSize,
       "Input : Version 0, Width = -8, Height = 3, Depth = 1\n"},
      {"negative height", kvtest::raster_header(8, 0x8000, 1), Load::kBadSize,
       "Input : Version 0, Width = 8, Height = -32768, Depth = 1\n"},
      {"header cut before the depth", good.bytes(10), Load::kPrematureEof, ""},
      {"header cut in the data size", good.bytes(14), Load::kPrematureEof,
       "Input : Version 0, Width = 8, Height = 3, Depth = 1\n"},
      {"last row missing", good.bytes(16 + 2 * 2), Load::kPrematureEof,
       "Input : Version 0, Width = 8, Height = 3, Depth = 1\n"},
      {"last byte missing", good.bytes(16 + 3 * 2 - 1), Load::kPrematureEof,
       "Input : Version 0, Width = 8, Height = 3, Depth = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Turning must change neither the failure nor the line, which gives the dimensions as stored.
    for (bool rotate : {false, true}) {
      Loaded r = load(c.bytes, rotate);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.info, c.info);
    }
    // rfprint's form: no "Input :" line, the same failure.
    std::istringstream in(c.bytes);
    Image image;
    EXPECT_EQ(kvfile::load_raster(in, false, nullptr, image), c.status);
  }
}

// Each failure's error: its message naming the input (but for the depth and memory), the input as its
// subject, the message without the name (rfprint's form) and its kind.
TEST(RasterLoad, TheErrorOfEachFailure) {
  using kvfile::ErrorKind;
  struct Case {
    Load status;
    const char* message;
    const char* subject;
    const char* bare;
    ErrorKind kind;
  } cases[] = {
      {Load::kNoRasterFile, "dump.ras : No KV6040/6045 raster file", "dump.ras", "No KV6040/6045 raster file",
       ErrorKind::kFailure},
      {Load::kBadDepth, "Corvina raster file should have a depth of 1 or 2", "",
       "Corvina raster file should have a depth of 1 or 2", ErrorKind::kFailure},
      {Load::kBadSize, "dump.ras : Bad image size", "dump.ras", "Bad image size", ErrorKind::kFailure},
      {Load::kPrematureEof, "dump.ras : Premature EOF", "dump.ras", "Premature EOF", ErrorKind::kFailure},
      {Load::kNoMemory, "Not enough memory", "", "Not enough memory", ErrorKind::kMemory},
      {Load::kReadError, "dump.ras : Read error", "dump.ras", "Read error", ErrorKind::kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Passing the status directly covers kNoMemory and kReadError too, which no input in these
    // tests provokes.
    const kvfile::Error e = kvfile::load_error(c.status, "dump.ras");
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.subject, c.subject);
    EXPECT_EQ(e.bare(), c.bare);
    EXPECT_EQ(e.kind, c.kind);
  }
}

// The header promises 32767 rows of 8192 bytes, nearly 256 MiB. At most one row may exist after
// the failure, so the row table must not be sized from the header alone.
TEST(RasterLoad, HugeHeaderWithoutDataFailsAtOnce) {
  for (bool rotate : {false, true}) {
    Loaded r = load(kvtest::raster_header(32767, 32767, 2), rotate);
    EXPECT_EQ(r.status, Load::kPrematureEof);
    EXPECT_LE(r.image.rows.size(), 1u);
  }
}

TEST(RasterRotate, ThreeByTwoTurnsIntoTwoByThree) {
  // File rows (a, b, c) and (d, e, f) become rows (d, a), (e, b), (f, c).
  RasterFile file(3, 2, 2);
  unsigned a = 1, b = 2, c = 3, d = 3, e = 0, f = 1;
  file.set(0, 0, a), file.set(1, 0, b), file.set(2, 0, c);
  file.set(0, 1, d), file.set(1, 1, e), file.set(2, 1, f);
  Loaded r = load(file.bytes(), true);
  ASSERT_EQ(r.status, Load::kOk);
  EXPECT_EQ(r.info, "Input : Version 0, Width = 3, Height = 2, Depth = 2\n");  // as the file has it
  EXPECT_EQ(r.image.width, 2);
  EXPECT_EQ(r.image.height, 3);
  EXPECT_EQ(r.image.stride, 2);
  // The bottom row of the file becomes the left column: the new (0, 0) is the file's (0, 1), which
  // is d.
  unsigned want[3][2] = {{d, a}, {e, b}, {f, c}};
  for (long y = 0; y < 3; ++y) {
    for (long x = 0; x < 2; ++x) EXPECT_EQ(kvfile::pixel_at(r.image, x, y), want[y][x]);
  }
}

TEST(RasterRotate, EveryPixelTurnsClockwiseAndNoStrayBitsRemain) {
  // The last picture fills more than one block of the row table and more than one band of the turn.
  for (int depth : {1, 2}) {
    for (auto [w, h] : {std::pair{1L, 1L}, {9L, 13L}, {17L, 5L}, {40L, 33L}, {1100L, 600L}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " depth " << depth);
      RasterFile file(w, h, depth, pattern);
      // Set padding in the input would show up in the turned picture if it were taken for pixels.
      file.padding = 1;
      Loaded r = load(file.bytes(), true);
      ASSERT_EQ(r.status, Load::kOk);
      ASSERT_EQ(r.image.width, h);
      ASSERT_EQ(r.image.height, w);
      // The stride follows the new width, which is the file's height: 17x5 at depth 1 gives rows
      // of 5 bits in 2 bytes.
      ASSERT_EQ(r.image.stride, kvfile::row_stride(h, depth));
      for (long y = 0; y < w; ++y) {
        for (long x = 0; x < h; ++x) ASSERT_EQ(kvfile::pixel_at(r.image, x, y), file.at(y, h - 1 - x));
        // The bits after the last pixel are zero.
        const auto& row = r.image.rows[static_cast<size_t>(y)];
        // For that picture this checks bits 5 to 15 of each row; when the pixels fill the last
        // word the loop does not run.
        for (long bit = h * depth; bit < r.image.stride * 8; ++bit) {
          ASSERT_EQ(row[static_cast<size_t>(bit / 8)] >> (7 - bit % 8) & 1, 0);
        }
      }
    }
  }
}

}  // namespace

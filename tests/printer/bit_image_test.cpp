// Bit-image printing: the dot pictures that the printers' bytes rebuild to, the frame of a 720-pixel
// image, the grey patterns in both dot modes, and the padding and coding of a line.
#include "kvfile/printer/bit_image.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/printer/printer_table.h"
#include "kvfile/printer/token_language.h"
#include "tests/printer/print_support.h"

namespace {

using namespace kvfile;
using kvtest::RasterFile;
using rfprint_test::bytes;
using rfprint_test::decode_bands;
using rfprint_test::decode_pcl;
using rfprint_test::Dots;
using rfprint_test::Picture;
using rfprint_test::shown;

// Grey levels in slanted stripes, so that every level meets both parities of x and y and every x and y
// mod 3.
RasterFile stripes(long width, long height, int depth) {
  return RasterFile(width, height, depth,
                    [](long x, long y) { return static_cast<unsigned>((x / 5 + y / 3) % 4); });
}

struct Print {
  int status = 0;
  std::string out;
  std::string err;
  std::array<int16_t, kParams> params{};  // the job's parameters after the print
};

// The print job on a medium's definition, changed by `change`.
Print print_on(const char* medium, const RasterFile& file,
               const std::function<void(PrintJob&)>& change = {}) {
  const kvfile::Image image = rfprint_test::load(file);
  std::ostringstream out;
  std::ostringstream err;
  PrintJob job(out, err);
  find_medium(medium)->set_up(job);
  if (change) change(job);
  Print p;
  if (PrinterOpen(job) != 0) return {-1, out.str(), err.str(), job.def.params};
  p.status = printer_flag(job, 1) ? print_raster_lines(job, image) : print_column_bands(job, image);
  if (PrinterClose(job) != 0) p.status = -1;
  p.out = out.str();
  p.err = err.str();
  p.params = job.def.params;
  return p;
}

TEST(BitImage, BandPrintersPrintThePicture) {
  const std::vector<RasterFile> files = {stripes(45, 30, 2), stripes(720, 21, 2), stripes(13, 9, 1)};
  for (const char* medium :
       {"Citoh1550", "Diconix150", "EpsonFX85_120dpi", "EpsonFX85_144dpi", "HPThinkJet"}) {
    for (const RasterFile& file : files) {
      SCOPED_TRACE(std::string(medium) + " " + std::to_string(file.width()));
      const Print p = print_on(medium, file);
      ASSERT_EQ(p.status, 0) << p.err;
      const Picture picture{file};
      long bands = 0;
      const Dots dots = decode_bands(p.out, &bands);
      EXPECT_EQ(bands, (picture.columns() + 7) / 8);
      rfprint_test::expect_same_picture(dots, picture.dots(1), 8 * bands, 2 * file.height());
    }
  }
}

TEST(BitImage, LaserJetsPrintThePicture) {
  const std::vector<RasterFile> files = {stripes(45, 30, 2), stripes(720, 21, 2), stripes(13, 9, 1)};
  for (const char* medium : {"HPLaserJetII", "HPPaintJet", "HalcyonK7"}) {
    for (const RasterFile& file : files) {
      SCOPED_TRACE(std::string(medium) + " " + std::to_string(file.width()));
      const Print p = print_on(medium, file);
      ASSERT_EQ(p.status, 0) << p.err;
      const Picture picture{file};
      std::vector<long> sizes;
      const Dots dots = decode_pcl(p.out, &sizes);
      ASSERT_EQ(static_cast<long>(sizes.size()), 2 * picture.columns());
      for (long n : sizes) ASSERT_EQ(n, (2 * file.height() + 7) / 8);
      rfprint_test::expect_same_picture(dots, picture.dots(2), 2 * picture.columns(), 2 * file.height());
    }
  }
}

// A 720 x 350 screen: 722 columns with the frame, two lines of ceil(700 / 8) = 88 bytes each.
TEST(BitImage, A720PixelScreenIsFramedInBlack) {
  const RasterFile file = stripes(720, 350, 2);
  const Print p = print_on("HPLaserJetII", file);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.params[6], 700);
  EXPECT_EQ(p.params[7], 1444);
  EXPECT_EQ(p.params[8], 88);
  std::vector<long> sizes;
  const Dots dots = decode_pcl(p.out, &sizes);
  ASSERT_EQ(sizes.size(), 1444u);
  for (size_t line : {0u, 1u, 1442u, 1443u}) {
    SCOPED_TRACE(line);
    for (size_t c = 0; c < 704; ++c) ASSERT_EQ(dots.at(line, c), c < 700) << "dot " << c;
  }
  for (size_t line = 2; line < 1442; ++line) {  // the top and bottom rows print black in every column
    for (size_t c : {0u, 1u, 698u, 699u}) ASSERT_TRUE(dots.at(line, c)) << line << " " << c;
  }
  rfprint_test::expect_same_picture(dots, Picture{file}.dots(2), 1444, 704);
}

// Light grey prints only with flag 2 off: one dot per pixel on every third column of every third row, as
// the second dot of the pixel (the first line of it in raster lines).
TEST(BitImage, LightGreyDotsWithFlag2Off) {
  const RasterFile file = stripes(45, 30, 2);
  const Picture picture{file, false};
  const auto light = [](PrintJob& job) { PrinterSetFlag(job, 2, 0); };
  const Print bands = print_on("EpsonFX85_120dpi", file, light);
  rfprint_test::expect_same_picture(decode_bands(bands.out), picture.dots(1), 48, 60);
  const Print lines = print_on("HPLaserJetII", file, light);
  rfprint_test::expect_same_picture(decode_pcl(lines.out), picture.dots(2), 90, 64);
}

// Dot mode 2 in column bands: four columns per band, each pixel's 2-bit code in one byte per row. The
// small image of 3 x 2 (rows 2 3 1 and 3 2 0): row 1: 11 10 00 00 = E0; row 0: 10 11 00 00 = B0.
TEST(BitImage, DotMode2BandsHoldTheCodes) {
  RasterFile file(3, 2, 2);
  for (auto [x, y, v] : {std::tuple{0, 0, 2u}, {1, 0, 3u}, {2, 0, 1u}, {0, 1, 3u}, {1, 1, 2u}})
    file.set(x, y, v);
  const Print p = print_on("EpsonFX85_120dpi", file, [](PrintJob& job) { PrinterSetParam(job, 9, 2); });
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(shown(p.out),
            shown(bytes({0x1B, 'L', 2, 0, 0xE0, 0xB0, 0x1B, 'J', 0x18, '\r', '\r', '\n', '\f'})));
  EXPECT_EQ(p.params[7], 3);
}

TEST(BitImage, ADefinitionWhoseBytesHoldNoPixelDoesNotPrint) {
  struct Case {
    const char* medium;
    int param;
    long value;
  };
  for (const Case& c : {Case{"Diconix150", 9, 3}, Case{"HPLaserJetII", 0, 1}, Case{"Diconix150", 9, 0}}) {
    SCOPED_TRACE(std::string(c.medium) + " " + std::to_string(c.param));
    const Print p = print_on(c.medium, stripes(5, 5, 2), [&](PrintJob& job) {
      job.def.params[static_cast<size_t>(c.param)] = static_cast<int16_t>(c.value);
    });
    EXPECT_EQ(p.status, -1);
    EXPECT_NE(p.err.find(" : no pixel fits a graphics byte\n"), std::string::npos) << p.err;
  }
}

TEST(BitImage, LinesAreCodedInOrder) {
  struct Case {
    int dots, cleared, set, spread, coding;
    bool reverse, invert;
    std::vector<uint8_t> in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {8, 0, 0, 255, 0, true, false, {0x80, 0x01, 0xC2}, bytes({0x01, 0x80, 0x43})},
      {6, 0, 0, 255, 0, true, false, {0xF4}, bytes({0x0B})},  // bits above the dots become 0
      {1, 0, 0, 255, 0, true, false, {0x81}, bytes({0x81})},  // one dot: nothing to reverse
      {6, 0, 0, 255, 0, false, true, {0x34}, bytes({0x0B})},
      {8, 0, 0, 255, 1, false, false, {0xAB, 0x05}, "ab05"},
      {8, 0, 0, 255, 2, false, false, {0xAB, 0x05}, "AB05"},
      {4, 0, 0, 0xAA, 0, false, false, {0x0B}, bytes({0x8A})},  // 1011 over bits 7, 5, 3, 1
      {4, 0, 0, 0x0F, 0, false, false, {0xFB}, bytes({0xFB})},  // 2^k - 1 spreads nothing
      {6, 128, 64, 63, 0, true, false, {0x34, 0x00}, bytes({0x4B, 0x40})},
      {8, 0, 0x80, 255, 1, false, true, {0x00}, bytes({0xE6, 0xE6})},  // set acts on the characters
  };
  // One job for all the lines: its coding table must follow every change of the definition.
  std::ostringstream out, err;
  PrintJob job(out, err);
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.out));
    PrinterDefaults(job);
    ASSERT_EQ(PrinterSetParam(job, 0, c.dots), 0);
    ASSERT_EQ(PrinterSetParam(job, 1, c.cleared), 0);
    ASSERT_EQ(PrinterSetParam(job, 2, c.set), 0);
    ASSERT_EQ(PrinterSetParam(job, 3, c.spread), 0);
    ASSERT_EQ(PrinterSetParam(job, 10, c.coding), 0);
    PrinterSetFlag(job, 0, c.reverse);
    PrinterSetFlag(job, 3, c.invert);
    std::vector<uint8_t> coded;
    EXPECT_EQ(PrinterEncodeLine(job, c.in, coded), static_cast<long>(c.out.size()));
    EXPECT_EQ(shown(std::string(coded.begin(), coded.end())), shown(c.out));
  }
}

TEST(BitImage, LinesArePaddedToTheDotMultiple) {
  struct Case {
    int dot_mode;
    int multiple;
    size_t count;
    size_t padded;
    int par6;  // after padding; 0 when there was none
  };
  const Case cases[] = {
      {1, 16, 75, 76, 608}, {1, 16, 88, 88, 0}, {2, 16, 3, 4, 16}, {1, 24, 1, 3, 24}, {1, 1, 5, 5, 0},
  };
  std::ostringstream out, err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PrintJob job(out, err);
    PrinterDefaults(job);
    ASSERT_EQ(PrinterSetParam(job, 9, c.dot_mode), 0);
    ASSERT_EQ(PrinterSetParam(job, 11, c.multiple), 0);
    const std::vector<uint8_t> line(c.count, 0xFF);
    std::vector<uint8_t> padded;
    ASSERT_EQ(PrinterPadLine(job, line, padded), static_cast<long>(c.padded));
    EXPECT_EQ(padded, [&] {
      std::vector<uint8_t> want = line;
      want.resize(c.padded, 0);
      return want;
    }());
    EXPECT_EQ(printer_param(job, 6), c.par6);
    EXPECT_EQ(printer_param(job, 8), c.par6 == 0 ? 0 : static_cast<int>(c.padded));
  }
}

// A line counts as sent only when all of its coded bytes were written: a hexadecimal line of 2 bytes
// that got 2 of its 4 characters out has failed.
TEST(BitImage, AShortGraphicsWriteFails) {
  rfprint_test::LimitedSink sink(2);
  std::ostream printer(&sink);
  std::ostringstream err;
  PrintJob job(printer, err);
  find_medium("Postscript_75dpi")->set_up(job);
  ASSERT_EQ(PrinterSetCom(job, 2, {}), 0);
  const std::vector<uint8_t> line = {0x12, 0x34};
  EXPECT_EQ(PrinterSendGraphics(job, line), -1);
  EXPECT_EQ(err.str(), "PrinterSendGraphics : PrinterWrite\n");
  EXPECT_EQ(sink.taken(), "ed");
}

// An empty line (an image with no rows) that cannot be sent is a failure too, not a line of 0 bytes.
TEST(BitImage, AnEmptyLineThatCannotBeSentFails) {
  std::ostringstream out, err;
  PrintJob job(out, err);
  PrinterDefaults(job);
  ASSERT_EQ(PrinterSetCom(job, 6, token_string({DEC, ADD, "A", "B"})), 0);
  EXPECT_EQ(PrinterSendGraphics(job, {}), -1);
}

TEST(BitImage, ImagesTooLargeForTheParametersAreRefused) {
  const Print p = print_on("EpsonFX85_120dpi", RasterFile(1, 16384, 1));
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.err, "PrinterSetGeometry : image too large\n");
  EXPECT_EQ(shown(p.out), shown("\r\n\f"));
}

}  // namespace

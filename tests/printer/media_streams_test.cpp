// The printer bytes of every medium, byte for byte, and the streams of the larger images that show the
// shape of each medium's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/printer/print_support.h"

namespace {

using kvtest::RasterFile;
using rfprint_test::bytes;
using rfprint_test::messages;
using rfprint_test::print;
using rfprint_test::shown;

// 3 x 2, depth 2:   row 0:  2 3 1
//                   row 1:  3 2 0
// Bottom row first, so the dots of column x run (row 1, row 0):
//   column 0: black, dark grey with its dot (0 mod 2 = 0 mod 2)
//   column 1: dark grey with its dot (1 = 1), black
//   column 2: white, light grey (no dots unless light grey prints)
RasterFile small_image() {
  RasterFile r(3, 2, 2);
  r.set(0, 0, 2);
  r.set(1, 0, 3);
  r.set(2, 0, 1);
  r.set(0, 1, 3);
  r.set(1, 1, 2);
  r.set(2, 1, 0);
  return r;
}

// Column bands, dot mode 1: one band (columns 0 to 7), per row from the bottom a byte A (black) and a byte
// B (black and grey dots), column 0 in bit 7:
//   row 1: A = 1000 0000, B = 1100 0000;  row 0: A = 0100 0000, B = 1100 0000
const std::string kBand = bytes({0x80, 0xC0, 0x40, 0xC0});
const std::string kBandReversed = bytes({0x01, 0x03, 0x02, 0x03});
const std::string kEpsonHeader = bytes({0x1B, 'L', 4, 0});
const std::string kEpsonAdvance = bytes({0x1B, 'J', 0x18, '\r'});

// Raster lines, dot mode 1, p0 = 8: two lines per column, 2 bits per pixel, one byte (two pixels, then
// shifted up):
//   column 0: first 11 01 -> 1101 0000 = D0, second 11 00 -> C0
//   column 1: first 01 11 -> 70, second 00 11 -> 30
//   column 2: 00 00 (light grey prints white) -> 00, 00
const std::vector<int> kLines = {0xD0, 0xC0, 0x70, 0x30, 0x00, 0x00};

std::string hp_lines() {
  std::string s;
  for (int b : kLines) s += "\x1b*b1W" + bytes({b});
  return s;
}

const std::string kHpStart =
    "\x1b"
    "E"
    "\x1b*p277x75Y\x1b*p277x150Y\x1b*t150R\x1b*r1A";
const std::string kHpEnd =
    "\x1b*rB\f\x1b"
    "E";

// HalcyonJ3: p0 = 6, three pixels per byte; a column's two pixels (4 bits) shifted up by 2, then reversed
// over 6 bits, bit 7 cleared and bit 6 set:
//   column 0: 110100 -> 001011 -> 4B;  110000 -> 000011 -> 43
//   column 1: 011100 -> 001110 -> 4E;  001100 -> 001100 -> 4C
//   column 2: 40, 40
const std::string kHalcyonLines = "K\nC\nN\nL\n@\n@\n";

// Postscript_75dpi, dot mode 2: one line per column, the 2-bit codes (light grey 01), inverted:
//   column 0: 11 10 -> E0 -> 1F;  column 1: 10 11 -> B0 -> 4F;  column 2: 00 01 -> 10 -> EF
const std::string kPs75 =
    "%!\n/sc {24 mul 25 div} def\n54 60 translate\n2 sc 3 sc scale\n2 3 2 [2 0 0 3 neg 0 3]\n"
    "{currentfile 1 string readhexstring pop}\nimage\n1f\n4f\nef\nshowpage\n\f";

// Postscript_150dpi: the raster lines above, inverted: 2F 3F 8F CF FF FF; PAR6 = 4 and PAR7 = 6 halved in
// the scale.
const std::string kPs150 =
    "%!\n/sc {24 mul 25 div} def\n54 60 translate\n2 sc 3 sc scale\n4 6 1 [4 0 0 6 neg 0 6]\n"
    "{currentfile 1 string readhexstring pop}\nimage\n2f\n3f\n8f\ncf\nff\nff\nshowpage\n\f";

// Talaris1200: each line of 1 byte (8 dots) padded to 16 dots with a zero byte, so PAR6 = 16; upper-case
// hexadecimal.
const std::string kTalaris =
    "^PY^-\n^ION^-\n^ISYNTAX0X010\n^F^IT0300\n^IJ0150\n^IP0202\n^P0016\n"
    "D000\nC000\n7000\n3000\n0000\n0000\n^G\n^,^PN^-";

struct MediumCase {
  const char* medium;
  std::string bytes;
};

TEST(MediaStreams, EveryMediumPrintsTheSmallImageByteForByte) {
  const std::vector<MediumCase> cases = {
      {"Citoh1550",
       "\x1bP\x1b>\x1bT16"
       "\x1bS0004" +
           kBandReversed +
           "\r\n"
           "\x1bN\x1b"
           "A\x1b<\f"},
      {"Diconix150", kEpsonHeader + kBand + kEpsonAdvance},
      {"EpsonFX85_120dpi", kEpsonHeader + kBand + kEpsonAdvance + "\r\n\f"},
      {"EpsonFX85_144dpi",
       bytes({0x1B, 'x', 1, 0x1B, '$', '(', 0, 0x1B, '*', 7, 4, 0}) + kBand + kEpsonAdvance + "\r\n\f"},
      {"HPLaserJetII", kHpStart + hp_lines() + kHpEnd},
      {"HPPaintJet",
       "\x1b"
       "E"
       "\x1b*t180R\x1b*r1A" +
           hp_lines() + kHpEnd},
      {"HPThinkJet",
       "\x1b@\x1b"
       "A"
       "\x08" +
           kEpsonHeader + kBand + "\r\n\x1b@"},
      {"HalcyonJ3", "\x1b[28h" + kHalcyonLines +
                        "\x1b[28l"
                        "\n\n\r\n\r\n"},
      {"HalcyonK7", kHpStart + hp_lines() + kHpEnd},
      {"Postscript_75dpi", kPs75},
      {"Postscript_150dpi", kPs150},
      {"Talaris1200", kTalaris},
  };
  ASSERT_EQ(cases.size(), 12u);
  const std::string file = small_image().bytes();
  for (const MediumCase& c : cases) {
    SCOPED_TRACE(c.medium);
    const kvtest::RunResult r = print(c.medium, file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(messages(r.err), "");
    EXPECT_EQ(shown(r.out), shown(c.bytes));
  }
}

// An image 640 x 480 at depth 2, every grey level in bands.
RasterFile screen_640x480() {
  return RasterFile(640, 480, 2, [](long x, long y) { return static_cast<unsigned>((x / 7 + y / 5) % 4); });
}

TEST(MediaStreams, EpsonBandsAreHeadedByTheirByteCount) {
  const RasterFile file = screen_640x480();
  const std::string out = print("EpsonFX85_120dpi", file.bytes()).out;
  const std::string header = bytes({0x1B, 'L', 0xC0, 0x03});  // 960 bytes: two per raster row
  const size_t band = header.size() + 960 + kEpsonAdvance.size();
  ASSERT_EQ(out.size(), 80 * band + 3);
  for (size_t b = 0; b < 80; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(shown(out.substr(b * band, 4)), shown(header));
    EXPECT_EQ(shown(out.substr(b * band + 4 + 960, 4)), shown(kEpsonAdvance));
  }
  EXPECT_EQ(out.substr(80 * band), "\r\n\f");
}

TEST(MediaStreams, CitohBandsAreTheEpsonBandsBitReversed) {
  const RasterFile file = screen_640x480();
  const std::string epson = print("EpsonFX85_120dpi", file.bytes()).out;
  const std::string citoh = print("Citoh1550", file.bytes()).out;
  const std::string start = "\x1bP\x1b>\x1bT16";
  ASSERT_EQ(citoh.substr(0, start.size()), start);
  const size_t epson_band = 4 + 960 + 4;
  const size_t citoh_band = 6 + 960 + 2;
  ASSERT_EQ(citoh.size(), start.size() + 80 * citoh_band + 7);
  for (size_t b = 0; b < 80; ++b) {
    SCOPED_TRACE(b);
    const size_t at = start.size() + b * citoh_band;
    EXPECT_EQ(citoh.substr(at, 6), "\x1bS0960");
    for (size_t k = 0; k < 960; ++k) {
      const auto e = static_cast<unsigned char>(epson[b * epson_band + 4 + k]);
      unsigned reversed = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (e & (1u << bit)) reversed |= 0x80u >> bit;
      }
      ASSERT_EQ(static_cast<unsigned char>(citoh[at + 6 + k]), reversed) << "byte " << k;
    }
    EXPECT_EQ(citoh.substr(at + 6 + 960, 2), "\r\n");
  }
  EXPECT_EQ(shown(citoh.substr(citoh.size() - 7)), shown("\x1bN\x1b"
                                                         "A\x1b<\f"));
}

TEST(MediaStreams, LaserJetStartsAndEndsWithItsJobStrings) {
  const std::string out = print("HPLaserJetII", screen_640x480().bytes()).out;
  EXPECT_EQ(shown(out.substr(0, 12)), shown("\x1b"
                                            "E\x1b*p277x75Y"));
  EXPECT_EQ(shown(out.substr(out.size() - 7)), shown("\x1b*rB\f\x1b"
                                                     "E"));
}

TEST(MediaStreams, DiconixEndsWithTheLastLineAdvance) {
  const std::string out = print("Diconix150", screen_640x480().bytes()).out;
  EXPECT_EQ(shown(out.substr(out.size() - 4)), shown(kEpsonAdvance));
  EXPECT_EQ(out.size(), 80u * (4 + 960 + 4));
}

TEST(MediaStreams, Postscript75dpiHasTheImageSizeAnd640HexLines) {
  const std::string out = print("Postscript_75dpi", screen_640x480().bytes()).out;
  const std::string prologue =
      "%!\n/sc {24 mul 25 div} def\n54 60 translate\n480 sc 640 sc scale\n480 640 2 [480 0 0 640 neg 0 640]\n"
      "{currentfile 120 string readhexstring pop}\nimage\n";
  ASSERT_EQ(out.substr(0, prologue.size()), prologue);
  const std::string end = "showpage\n\f";
  ASSERT_EQ(out.size(), prologue.size() + 640 * 241 + end.size());
  for (size_t line = 0; line < 640; ++line) {
    const std::string text = out.substr(prologue.size() + line * 241, 241);
    ASSERT_EQ(text.find_first_not_of("0123456789abcdef"), 240u) << "line " << line;
    ASSERT_EQ(text[240], '\n') << "line " << line;
  }
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST(MediaStreams, Postscript150dpiHalvesTheScaleOfTwiceTheDots) {
  const std::string out = print("Postscript_150dpi", screen_640x480().bytes()).out;
  EXPECT_NE(out.find("\n480 sc 640 sc scale\n960 1280 1 [960 0 0 1280 neg 0 1280]\n"
                     "{currentfile 120 string readhexstring pop}\nimage\n"),
            std::string::npos);
}

// Talaris1200 pads its lines to a multiple of 16 dots before graphics mode starts, so the start string
// already holds the padded width.
TEST(MediaStreams, TalarisPadsItsLinesToSixteenDots) {
  struct Case {
    long height;
    const char* dots;  // PAR6 in the start string
    size_t hex_digits;
  };
  for (const Case& c : {Case{300, "0608", 152}, Case{350, "0700", 176}}) {
    SCOPED_TRACE(c.height);
    const std::string out = print("Talaris1200", RasterFile(512, c.height, 2).bytes()).out;
    const std::string start =
        "^PY^-\n^ION^-\n^ISYNTAX0X010\n^F^IT0300\n^IJ0150\n^IP0202\n^P" + std::string(c.dots) + "\n";
    ASSERT_EQ(out.substr(0, start.size()), start);
    const std::string end = "^G\n^,^PN^-";
    ASSERT_EQ(out.size(), start.size() + 1024 * (c.hex_digits + 1) + end.size());
    const std::string zeros(c.hex_digits, '0');
    for (size_t line = 0; line < 1024; ++line) {
      ASSERT_EQ(out.substr(start.size() + line * (c.hex_digits + 1), c.hex_digits + 1), zeros + "\n");
    }
  }
}

}  // namespace

namespace {

// Lines are as long as the image needs: a band of 1200 rows is 2400 bytes, a 150 dpi PostScript line of
// 9000 rows 2250 bytes, 4500 hexadecimal digits.
TEST(MediaStreams, LongLinesAreSentWhole) {
  const RasterFile tall(8, 1200, 2, [](long, long y) { return y % 2 == 0 ? 3u : 0u; });
  const std::string band = print("EpsonFX85_120dpi", tall.bytes()).out;
  std::string rows;
  for (long y = tall.height() - 1; y >= 0; --y) rows += y % 2 == 0 ? "\xff\xff" : std::string(2, '\0');
  EXPECT_EQ(band, bytes({0x1B, 'L', 0x60, 0x09}) + rows + kEpsonAdvance + "\r\n\f");

  const kvtest::RunResult ps = print("Postscript_150dpi", RasterFile(1, 9000, 1).bytes());
  EXPECT_EQ(ps.status, 0);
  EXPECT_NE(ps.out.find("image\n" + std::string(4500, 'f') + "\n" + std::string(4500, 'f') + "\nshowpage\n"),
            std::string::npos);
}

}  // namespace

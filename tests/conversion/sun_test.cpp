// The Sun raster writer: header words, colour map, rows padded with the border value, and the output read
// back by netpbm and ImageMagick.
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// Converts rasters with -fs and checks the Sun raster files byte by byte. A file starts with eight
// big-endian words, which header_words returns; at 8 bits a 768-byte colour map follows and the
// rows begin at byte 800, while one-bit output has no map and its rows begin at byte 32. Rows are
// filled to an even number of bytes with the border value. The last test also has the outside
// decoders read the files.
std::vector<unsigned long> header_words(const std::string& s) {
  std::vector<unsigned long> words;
  for (size_t i = 0; i < 8; ++i) words.push_back(be32_at(s, 4 * i));
  return words;
}

TEST(Sun, ScreenAtEightBits) {
  const RasterFile file(640, 480, 2, screen);
  kvtest::RunResult r = convert({"-fs", "-c3=1:2:3"}, file.bytes());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Output: SUN, Width = 640, Height = 480, Depth = 2\n"), std::string::npos);
  // The words are magic number, width, height, bits per pixel, data length, type, map type and map
  // length. The file has 8 bits per pixel although the messages say depth 2, and 640 * 480 =
  // 307200.
  EXPECT_EQ(header_words(r.out), (std::vector<unsigned long>{0x59A66A95, 640, 480, 8, 307200, 1, 1, 768}));
  // The map: 256 reds, 256 greens, 256 blues.
  const std::string map = r.out.substr(32, 768);
  const unsigned char want[4][3] = {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {1, 2, 3}};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t k = 0; k < 3; ++k) {
      // Entry i of colour k is at k * 256 + i. Entries from 4 on are black, and -c3 has replaced
      // the default of entry 3.
      ASSERT_EQ(static_cast<unsigned char>(map[k * 256 + i]), i < 4 ? want[i][k] : 0) << i << " " << k;
    }
  }
  expect_sun_values(r.out, Expect{&file});
}

TEST(Sun, RowsArePaddedWithTheBorderValue) {
  // 641 pixels: rows of 642 bytes, the last one the border value 3.
  const RasterFile odd(641, 2, 2);
  kvtest::RunResult r = convert({"-fs"}, odd.bytes());
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 32u + 768u + 2u * 642u);
  // The data length counts the padding bytes too.
  EXPECT_EQ(be32_at(r.out, 16), 2u * 642u);
  EXPECT_EQ(r.out.substr(800, 642), std::string(641, '\0') + "\x03");
  EXPECT_EQ(r.out.substr(800 + 642, 642), std::string(641, '\0') + "\x03");

  // 4 pixels wide with -b2:1: 8 bytes of 3, then 3, 3, the pixels, 3, 3.
  RasterFile four(4, 1, 2);
  four.set(0, 0, 0), four.set(1, 0, 1), four.set(2, 0, 2), four.set(3, 0, 1);
  // The output is 4 + 2 * 2 = 8 pixels wide, already even, so no padding follows; 1 + 2 * 1 = 3
  // rows make 24 bytes.
  r = convert({"-fs", "-b2:1"}, four.bytes());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(800),
            std::string(8, '\3') + std::string("\3\3\0\1\2\1\3\3", 8) + std::string(8, '\3'));
}

TEST(Sun, OneBitWithoutMap) {
  RasterFile file(21, 3, 1, noise);
  kvtest::RunResult r = convert({"-fs"}, file.bytes());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Output: SUN, Width = 21, Height = 3, Depth = 1\n"), std::string::npos);
  // 21 bits are filled up to 32, so a row has 4 bytes and three rows have 12. Map type and map
  // length are 0.
  EXPECT_EQ(header_words(r.out), (std::vector<unsigned long>{0x59A66A95, 21, 3, 1, 12, 1, 0, 0}));
  ASSERT_EQ(r.out.size(), 32u + 12u);
  for (long y = 0; y < 3; ++y) {
    for (long x = 0; x < 32; ++x) {
      const unsigned bit =
          static_cast<unsigned char>(r.out[static_cast<size_t>(32 + y * 4 + x / 8)]) >> (7 - x % 8) & 1;
      ASSERT_EQ(bit, x < 21 ? file.at(x, y) : 1u) << x << ", " << y;  // padding pixels: border value 1
    }
  }
}

TEST(Sun, DecodersSeeEveryPixel) {
  const RasterFile screen2(101, 37, 2, screen), noise1(45, 20, 1, noise);
  std::array<Rgb, 256> colours = initial_colours();
  colours[3] = {10, 20, 30}, colours[4] = {200, 0, 0}, colours[200] = {0, 0, 200};
  const std::vector<std::string> colour_args = {"-c3=10:20:30", "-c4=200:0:0", "-c200=0:0:200"};
  struct Case {
    const char* what;
    const RasterFile* file;
    std::vector<std::string> args;
    Expect expect;
    // Tells how the output is stored, not the input: the inverted case reads a depth 1 raster but
    // yields the values 3 and 2, which need 8-bit output.
    bool one_bit;
  } cases[] = {
      {"depth 2", &screen2, {}, {&screen2, 1, 1, 0, 0, false, {0, 1, 2, 3}, 3}, false},
      {"depth 2, turned, scaled, framed",
       &screen2,
       {"-r", "-s2:3", "-b3:1"},
       {&screen2, 2, 3, 3, 1, true, {0, 1, 2, 3}, 3},
       false},
      {"depth 1", &noise1, {"-b2:2"}, {&noise1, 1, 1, 2, 2, false, {0, 1, 2, 3}, 1}, true},
      {"depth 1 inverted",
       &noise1,
       {"-i", "-p2=0", "-p3=1"},
       {&noise1, 1, 1, 0, 0, false, {3, 2, 0, 1}, 1},
       false},
      {"depth 8 with a border",
       &noise1,
       {"-p1=4", "-p3=200", "-b1"},
       {&noise1, 1, 1, 1, 0, false, {0, 4, 2, 200}, 200},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = colour_args;
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-fs");
    kvtest::RunResult r = convert(args, c.file->bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    // expect_sun_values insists on 8 bits and a map, so the one-bit case is left to the decoders.
    if (!c.one_bit) expect_sun_values(r.out, c.expect);
    // With one_bit set, both Sun decoders are expected to show 1 as black and 0 as white, whatever
    // the -c arguments say.
    expect_decoders_read('s', r.out, c.expect, colours, c.one_bit);
  }
}

}  // namespace

// The GIF writer: the file layout byte by byte, the LZW code stream (read back by a strict decoder here and
// by netpbm and ImageMagick), the colour limit.
#include <cstdio>

#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// Checks the GIF writer by literal bytes for a one-pixel file, by header fields for each depth,
// and by reading whole pictures back. read_gif takes a file apart and decodes its code stream; it
// reports the first broken rule as text instead of failing the test, so callers look at that text
// before they use the other fields. check_round_trip compares the decoded values with the expected
// picture and then has outside tools decode the same bytes, which also tests the colours.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// A strict reading of a GIF file as the writer lays it out: the header fields, the sub-blocks, and the
// code stream decoded with a decoder's code-width rule, noting the table size at every clear code.
struct GifFile {
  long width = 0, height = 0;
  int packed = 0, root = 0;
  std::string colours;           // the global colour table
  std::vector<unsigned> pixels;  // the decoded values
  std::vector<unsigned> clears;  // the next code at each clear code after the first
  int widest = 0;                // the widest code read
  std::vector<size_t> block_sizes;
  // Empty if the file was read to its end without a broken rule; otherwise the first one, with the
  // other fields filled only as far as the reading got.
  std::string problem;
};

GifFile read_gif(const std::string& s) {
  GifFile g;
  // A position past the end reads as 0, so the field checks can compare bytes of a short file
  // without indexing outside the string.
  auto u8 = [&](size_t at) { return at < s.size() ? static_cast<unsigned char>(s[at]) : 0u; };
  auto le16 = [&](size_t at) { return static_cast<long>(u8(at) | u8(at + 1) << 8); };
  // The comma expression stores the problem and then returns the structure; the other early
  // returns work the same way.
  if (s.compare(0, 6, "GIF87a") != 0) return g.problem = "no GIF87a", g;
  g.width = le16(6), g.height = le16(8), g.packed = static_cast<int>(u8(10));
  // The low three bits hold the colour bits less one, at three bytes a colour: 0x91 gives 3 << 2,
  // or 12 bytes for four colours.
  const size_t table = 3u << ((g.packed & 7) + 1);
  g.colours = s.substr(13, table);
  size_t at = 13 + table;
  if (u8(at) != 0x2C || le16(at + 1) != 0 || le16(at + 3) != 0 || le16(at + 5) != g.width ||
      le16(at + 7) != g.height || u8(at + 9) != 0) {
    return g.problem = "bad image descriptor", g;
  }
  g.root = static_cast<int>(u8(at + 10));
  at += 11;
  std::string data;
  // Each sub-block is a length byte and that many data bytes, and a length of zero ends the chain.
  // Codes may run across block borders, so the data is joined before decoding.
  while (at < s.size() && u8(at) != 0) {
    g.block_sizes.push_back(u8(at));
    data += s.substr(at + 1, u8(at));
    at += 1 + u8(at);
  }
  if (at + 2 != s.size() || u8(at) != 0 || u8(at + 1) != 0x3B) return g.problem = "bad trailer", g;

  // With root 2 the clear code is 4, the end code 5 and the first free entry 6, and codes start 3
  // bits wide.
  const unsigned clear = 1u << g.root, end = clear + 1;
  // A prefix of -1 marks a string of one value and stops the walks below. The size is the limit of
  // 12-bit codes.
  std::vector<int> prefix(4096, -1);
  std::vector<unsigned> suffix(4096);
  for (unsigned c = 0; c < clear; ++c) suffix[c] = c;
  int width = g.root + 1;
  unsigned next = clear + 2;
  int prev = -1;
  size_t bit = 0;
  bool first = true;
  // The chain runs from the last value of a string to its first, so the values are collected
  // backwards and appended in reverse.
  auto emit = [&](unsigned code) {
    std::vector<unsigned> str;
    for (int c = static_cast<int>(code); c >= 0; c = prefix[static_cast<size_t>(c)]) {
      str.push_back(suffix[static_cast<size_t>(c)]);
    }
    g.pixels.insert(g.pixels.end(), str.rbegin(), str.rend());
    return str.back();  // the first value of the string
  };
  auto first_of = [&](unsigned code) {
    int c = static_cast<int>(code);
    while (prefix[static_cast<size_t>(c)] >= 0) c = prefix[static_cast<size_t>(c)];
    return suffix[static_cast<size_t>(c)];
  };
  for (;;) {
    if (bit + static_cast<size_t>(width) > data.size() * 8) return g.problem = "no end code", g;
    unsigned code = 0;
    // Bits are taken from the low end of each byte, and the first bit read is the lowest of the
    // code.
    for (int k = 0; k < width; ++k, ++bit)
      code |= (static_cast<unsigned>(static_cast<unsigned char>(data[bit / 8])) >> (bit % 8) & 1u) << k;
    g.widest = std::max(g.widest, width);
    if (first && code != clear) return g.problem = "the first code is not the clear code", g;
    first = false;
    if (code == clear) {
      // The opening clear code has no code before it, so only later ones record how full the table
      // was.
      if (prev >= 0) g.clears.push_back(next);
      width = g.root + 1, next = clear + 2, prev = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a clear has no predecessor to extend, so it adds no entry and must be a
    // plain value.
    if (prev < 0) {
      if (code >= clear) return g.problem = "bad first code", g;
      emit(code);
      prev = static_cast<int>(code);
      continue;
    }
    // A code equal to next is valid although its entry does not exist yet: it stands for the
    // previous string followed by that string's own first value. A full table is an error, so the
    // writer has to clear before entry 4096.
    if (code > next || next >= 4096) return g.problem = "code out of range", g;
    const unsigned head = code < next ? first_of(code) : first_of(static_cast<unsigned>(prev));
    prefix[next] = prev, suffix[next] = head;
    ++next;
    emit(code);
    prev = static_cast<int>(code);
    // The width grows as soon as the next free entry no longer fits: with root 2, codes go from 3
    // to 4 bits when next reaches 8. At 12 bits the growth stops.
    if (next == 1u << width && width < 12) ++width;
  }
  // After the end code only the zero bits that complete the last byte.
  if (data.size() != (bit + 7) / 8) return g.problem = "data after the end code", g;
  if (bit % 8 != 0 && (static_cast<unsigned char>(data.back()) >> (bit % 8)) != 0) {
    return g.problem = "padding bits not zero", g;
  }
  return g;
}

// The code bytes pack from the low end: 4, 0 shifted by 3 and 5 shifted by 6 add up to 324, or
// 0x144, stored as 44 01.
TEST(Gif, OnePixelFileByteForByte) {
  RasterFile file(1, 1, 2);
  kvtest::RunResult r = convert({}, file.bytes());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      bytes({'G',  'I',  'F',  '8',  '7',  'a',  1,    0,    1,    0, 0x91, 0, 0,  // screen
             0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0, 0,    0,     // colours
             0x2C, 0,    0,    0,    0,    1,    0,    1,    0,    0, 2,  // image descriptor, code size 2
             2,    0x44, 0x01,                                            // clear 4, pixel 0, end 5 in 3 bits
             0,    0x3B}));
}

// The highest colour index in use decides the table size: index 4 needs three bits and eight
// colours, index 9 four bits and sixteen. Setting the last entry with -c shows that the table is
// written in full. A depth of 1 still has code size 2, the smallest that GIF allows.
TEST(Gif, HeaderByDepth) {
  const RasterFile two(7, 3, 2, noise), one(7, 3, 1, noise);
  struct Case {
    const RasterFile* file;
    std::vector<std::string> args;
    int packed, root;
    std::string colours;
  } cases[] = {
      {&two, {}, 0x91, 2, bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0, 0, 0})},
      {&one, {}, 0x90, 2, bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA})},
      {&two, {"-p3=4", "-c7=1:2:3"}, 0x92, 3, bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55,
                                                     0x55, 0,    0,    0,    0,    0,    0,    0,
                                                     0,    0,    0,    0,    0,    1,    2,    3})},
      {&two, {"-p3=9", "-c15=9:8:7"}, 0x93, 4, bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0,
                                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                      0,    0,    0,    0,    0,    9,    8,    7})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    kvtest::RunResult r = convert(c.args, c.file->bytes());
    ASSERT_EQ(r.status, 0);
    GifFile g = read_gif(r.out);
    ASSERT_EQ(g.problem, "");
    EXPECT_EQ(g.packed, c.packed);
    EXPECT_EQ(g.root, c.root);
    EXPECT_EQ(g.colours, c.colours);
    EXPECT_EQ(r.out[11], 0);  // background colour index
    EXPECT_EQ(r.out[12], 0);  // aspect ratio
    // The first code is the clear code in root + 1 bits.
    const size_t data = 13 + c.colours.size() + 12;
    // The 12 bytes skipped after the colours are the 10-byte image descriptor, the code size and
    // the first block's length. With root 2, the low three bits must be 4.
    EXPECT_EQ(static_cast<unsigned char>(r.out[data]) & ((1u << (c.root + 1)) - 1), 1u << c.root);
  }
}

TEST(Gif, MoreThanSixteenColoursWritesNothing) {
  kvtest::RunResult r = convert({"-p3=16"}, RasterFile(4, 4, 2, noise).bytes());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kBanner + "Input : Version 0, Width = 4, Height = 4, Depth = 2\n" +
                       "The GIF image requires more than 16 colors\n");
  EXPECT_EQ(r.out, "");
  // A border of entry 3 around a depth-1 image counts as well.
  r = convert({"-p1=3", "-p3=200", "-b2"}, RasterFile(4, 4, 1, noise).bytes());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The GIF image requires more than 16 colors\n"), std::string::npos);
  // Without the border, entry 3 is not used, so its index 200 no longer matters. The indexes left
  // are 0 and 3, which need two bits.
  r = convert({"-p1=3", "-p3=200"}, RasterFile(4, 4, 1, noise).bytes());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Depth = 2\n"), std::string::npos);
}

struct RoundTrip {
  const char* what;
  // Not owned; the picture must outlive the case, as the expectation points to it too.
  const RasterFile* file;
  std::vector<std::string> args;
  Expect expect;
  unsigned table_full;  // the next code at every clear after a full table, 0: no full table expected
};

void check_round_trip(const RoundTrip& c, const std::array<Rgb, 256>& colours) {
  SCOPED_TRACE(c.what);
  const std::string path = kvtest::temp_path("round.gif");
  std::vector<std::string> args = c.args;
  args.push_back("-fg");
  kvtest::RunResult r = convert(args, c.file->bytes());
  ASSERT_EQ(r.status, 0) << r.err;
  kvtest::write_file(path, r.out);

  GifFile g = read_gif(r.out);
  ASSERT_EQ(g.problem, "");
  // The count is settled first, so the indexing below stays within the decoded values.
  ASSERT_EQ(g.pixels.size(), static_cast<size_t>(c.expect.width() * c.expect.height()));
  for (long y = 0; y < c.expect.height(); ++y) {
    for (long x = 0; x < c.expect.width(); ++x) {
      ASSERT_EQ(g.pixels[static_cast<size_t>(y * c.expect.width() + x)], c.expect.value(x, y))
          << x << ", " << y;
    }
  }
  // Only the last sub-block may be shorter than the maximum of 255 bytes. The sum on the left
  // avoids wrapping below zero when the list is empty.
  for (size_t i = 0; i + 1 < g.block_sizes.size(); ++i) ASSERT_EQ(g.block_sizes[i], 255u);
  if (c.table_full != 0) {
    EXPECT_FALSE(g.clears.empty());
    for (unsigned next : g.clears) EXPECT_EQ(next, c.table_full);
    // The entry that fills the table also widens the code: with root 2, next reaches 2048 and the
    // clear code is read in 12 bits; root 3 gives 1024 and 11 bits, root 4 gives 512 and 10.
    EXPECT_EQ(g.widest, 14 - g.root);  // the clear code after a full table
  }

  for (const Decoder& d : decoders_of('g')) {
    SCOPED_TRACE(d.tool);
    ASSERT_TRUE(have_tool(d.tool)) << d.tool << " is needed (Debian packages netpbm, imagemagick)";
    expect_picture(decode(with_file(d.command, path)), c.expect, colours, false);
  }
  std::remove(path.c_str());
}

TEST(Gif, DecodersReadBackEveryPixel) {
  const RasterFile screen2(97, 61, 2, screen), noise1(200, 150, 1, noise), noise2(300, 200, 2, noise);
  const RasterFile small(3, 2, 2, noise);
  std::array<Rgb, 256> colours = initial_colours();
  // Entries 3 to 14 of the initial map are all black, so a wrong index among them would not show
  // in a decoded picture. These colours tell them apart, and they must match the -c options below.
  colours[4] = {200, 0, 0}, colours[9] = {0, 200, 0}, colours[12] = {0, 0, 200}, colours[15] = {10, 20, 30};
  const std::vector<std::string> colour_args = {"-c4=200:0:0", "-c9=0:200:0", "-c12=0:0:200",
                                                "-c15=10:20:30"};
  auto with_colours = [&](std::vector<std::string> args) {
    args.insert(args.begin(), colour_args.begin(), colour_args.end());
    return args;
  };
  const RoundTrip cases[] = {
      {"screen, depth 2", &screen2, {}, {&screen2}, 0},
      {"noise, depth 1: the table fills", &noise1, {}, {&noise1, 1, 1, 0, 0, false, {0, 1, 2, 3}, 1}, 2048},
      {"noise, depth 2, scaled and framed", &noise2, {"-s2:1", "-b3:2"}, {&noise2, 2, 1, 3, 2}, 2048},
      {"noise, depth 3",
       &noise2,
       with_colours({"-p3=4"}),
       {&noise2, 1, 1, 0, 0, false, {0, 1, 2, 4}, 4},
       1024},
      {"noise, depth 4",
       &noise2,
       with_colours({"-p0=9", "-p1=15", "-p2=12", "-b1"}),
       {&noise2, 1, 1, 1, 0, false, {9, 15, 12, 3}, 3},
       512},
      {"inverted and turned",
       &small,
       {"-i", "-r", "-s3:2", "-b0:1"},
       {&small, 3, 2, 0, 1, true, {3, 2, 1, 0}, 0},
       0},
  };
  for (const RoundTrip& c : cases) check_round_trip(c, colours);
}

// In an even picture each string is one pixel longer than the last, so the code that equals the
// next free entry occurs all the time. With root 2, filling the table takes about 2.1 million
// pixels, which the 300000 of the white picture reach only when scaled to 2.7 million. With root 4
// it takes 122760, and the dark picture has 250000.
TEST(Gif, OneColourFillsTheTableWithLongStrings) {
  const RasterFile white(1000, 300, 1), dark(500, 500, 2);
  std::array<Rgb, 256> colours = initial_colours();
  colours[9] = {0, 200, 0};
  check_round_trip(
      {"one colour, root 2", &white, {"-s3:3"}, {&white, 3, 3, 0, 0, false, {0, 1, 2, 3}, 1}, 2048}, colours);
  check_round_trip({"one colour, root 4",
                    &dark,
                    {"-p0=9", "-c9=0:200:0"},
                    {&dark, 1, 1, 0, 0, false, {9, 1, 2, 3}, 3},
                    512},
                   colours);
}

}  // namespace

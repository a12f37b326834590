// The PCX writer: header, palettes, the run-length coding of each row, and the output read back by a
// strict reader here and by netpbm and ImageMagick.
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

unsigned u8(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]);
}
long le16(const std::string& s, size_t at) {
  return static_cast<long>(u8(s, at) | u8(s, at + 1) << 8);
}

// A strict reading of the writer's PCX file: every row's runs decode to exactly bytes-per-line bytes, no run
// reaches across a row, and the pixels unpack to the values.
struct PcxFile {
  int bits = 0;
  long width = 0, height = 0, bytes_per_line = 0;
  std::vector<std::string> coded_rows;  // each row's bytes as written
  std::vector<unsigned> values;
  std::string trailer;  // what follows the rows
  std::string problem;
};

PcxFile read_pcx(const std::string& s) {
  PcxFile p;
  if (s.size() < 128 || u8(s, 0) != 0x0A || u8(s, 1) != 5 || u8(s, 2) != 1 || u8(s, 65) != 1 ||
      le16(s, 68) != 1 || le16(s, 4) != 0 || le16(s, 6) != 0 || u8(s, 64) != 0) {
    return p.problem = "bad header", p;
  }
  for (size_t i = 70; i < 128; ++i) {
    if (s[i] != 0) return p.problem = "filler not zero", p;
  }
  p.bits = static_cast<int>(u8(s, 3));
  p.width = le16(s, 8) + 1, p.height = le16(s, 10) + 1, p.bytes_per_line = le16(s, 66);
  size_t at = 128;
  for (long y = 0; y < p.height; ++y) {
    std::string row;
    const size_t start = at;
    while (static_cast<long>(row.size()) < p.bytes_per_line) {
      if (at >= s.size()) return p.problem = "short data", p;
      unsigned count = 1, b = u8(s, at++);
      if (b >= 0xC0) {
        count = b - 0xC0;
        if (count == 0 || at >= s.size()) return p.problem = "bad run", p;
        b = u8(s, at++);
      }
      row.append(count, static_cast<char>(b));
    }
    if (static_cast<long>(row.size()) != p.bytes_per_line)
      return p.problem = "run across the end of a row", p;
    p.coded_rows.push_back(s.substr(start, at - start));
    for (long x = 0; x < p.width; ++x) {
      const long bit = x * p.bits;
      p.values.push_back(u8(row, static_cast<size_t>(bit / 8)) >> (8 - p.bits - bit % 8) &
                         ((1u << p.bits) - 1));
    }
    for (long bit = p.width * p.bits; bit < p.bytes_per_line * 8; ++bit) {
      if ((u8(row, static_cast<size_t>(bit / 8)) >> (7 - bit % 8) & 1) != 0) return p.problem = "padding", p;
    }
  }
  p.trailer = s.substr(at);
  return p;
}

TEST(Pcx, HeaderAndWhiteRowsOfAScreen) {
  kvtest::RunResult r = convert({"-fp"}, RasterFile(640, 480, 2).bytes());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Output: PCX Version 5, Width = 640, Height = 480, Depth = 2\n"), std::string::npos);
  std::string header = bytes({0x0A, 5, 1, 2, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 0, 0, 0, 0});
  header += bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0, 0, 0});
  header += std::string(36, '\xFF');  // twelve white entries
  header += bytes({0, 1, 160, 0, 1, 0}) + std::string(58, '\0');
  ASSERT_EQ(r.out.size(), 128u + 480u * 6u);
  EXPECT_EQ(r.out.substr(0, 128), header);
  for (size_t y = 0; y < 480; ++y) {
    ASSERT_EQ(r.out.substr(128 + 6 * y, 6), bytes({0xFF, 0, 0xFF, 0, 0xE2, 0}));  // 63 + 63 + 34 bytes
  }
}

TEST(Pcx, RowCoding) {
  struct Case {
    const char* what;
    int depth;
    std::vector<unsigned> pixels;  // one row
    std::string coded;
  } cases[] = {
      {"a single byte 0xC5", 2, {3, 0, 1, 1}, bytes({0xC1, 0xC5})},
      {"a single byte 0x3F", 2, {0, 3, 3, 3}, bytes({0x3F})},
      {"width 5: one pixel in the second byte", 2, {3, 3, 3, 3, 2}, bytes({0xC1, 0xFF, 0x80})},
      {"two equal bytes", 1, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1}, bytes({0xC2, 0x81})},
      {"three zero bytes", 1, std::vector<unsigned>(24, 0), bytes({0xC3, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long width = static_cast<long>(c.pixels.size());
    RasterFile file(width, 1, c.depth, [&](long x, long) { return c.pixels[static_cast<size_t>(x)]; });
    kvtest::RunResult r = convert({"-fp"}, file.bytes());
    ASSERT_EQ(r.status, 0);
    PcxFile p = read_pcx(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.bytes_per_line, (width * c.depth + 7) / 8);
    ASSERT_EQ(p.coded_rows.size(), 1u);
    EXPECT_EQ(p.coded_rows[0], c.coded);
  }
  // Runs stop at 63 bytes and at the end of each row: 70 bytes of 0x55 in each of two rows.
  RasterFile grey(280, 2, 2, [](long, long) { return 1u; });
  PcxFile p = read_pcx(convert({"-fp"}, grey.bytes()).out);
  ASSERT_EQ(p.problem, "");
  for (const std::string& row : p.coded_rows) EXPECT_EQ(row, bytes({0xFF, 0x55, 0xC7, 0x55}));
}

TEST(Pcx, BitsPerPixelAndPalettes) {
  const RasterFile file(9, 4, 2, noise);
  std::string colours;  // colour map entries 0 to 15 with -c4=1:2:3 -c15=4:5:6
  colours += bytes({0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0, 0, 0, 1, 2, 3});
  colours += std::string(30, '\0') + bytes({4, 5, 6});
  std::string all = colours + std::string(3 * 240, '\0');
  all[3 * 200] = 7, all[3 * 200 + 1] = 8, all[3 * 200 + 2] = 9;
  struct Case {
    std::vector<std::string> args;
    int bits;
    std::string palette;  // the 48 bytes of the header
    std::string trailer;
  } cases[] = {
      // Depth 3 is stored with 4 bits per pixel, the palette being entries 0 to 15.
      {{"-p3=4"}, 4, colours, ""},
      {{"-p3=9"}, 4, colours, ""},
      {{"-p3=20"}, 8, colours, "\x0C" + all},
      {{"-p3=200"}, 8, colours, "\x0C" + all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"-fp", "-c4=1:2:3", "-c15=4:5:6", "-c200=7:8:9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    kvtest::RunResult r = convert(args, file.bytes());
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(
        r.err.find("Output: PCX Version 5, Width = 9, Height = 4, Depth = " + std::to_string(c.bits) + "\n"),
        std::string::npos);
    PcxFile p = read_pcx(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.bytes_per_line, (9 * c.bits + 7) / 8);
    EXPECT_EQ(r.out.substr(16, 48), c.palette);
    EXPECT_EQ(p.trailer, c.trailer);
  }
}

// Bytes per line hold the row's bits rounded up to a whole byte: a pixel past a multiple of eight bits
// takes a byte of its own, and the rows read back with that count.
TEST(Pcx, BytesPerLineRoundUpToAWholeByte) {
  struct Case {
    long width;  // of the dump
    int depth;
    std::vector<std::string> args;
    long sx;         // the scale the arguments set
    int bits;        // per output pixel
    unsigned drawn;  // the output value of the drawn pixels
    long bytes_per_line;
  } cases[] = {
      {1, 1, {}, 1, 1, 1, 1},
      {8, 1, {}, 1, 1, 1, 1},
      {9, 1, {}, 1, 1, 1, 2},
      {17, 1, {}, 1, 1, 1, 3},
      {65, 1, {}, 1, 1, 1, 9},
      {3, 1, {"-s3:1"}, 3, 1, 1, 2},  // the output's width counts, not the dump's
      {9, 2, {}, 1, 2, 3, 3},
      {9, 2, {"-p3=4"}, 1, 4, 4, 5},
      {9, 2, {"-p3=200"}, 1, 8, 200, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.bits << " bits");
    // The last pixel of each row drawn, so that a row cut short loses it.
    const unsigned ink = (1u << c.depth) - 1;
    const RasterFile file(c.width, 3, c.depth,
                          [&](long x, long y) { return x == c.width - 1 || (x + y) % 3 == 0 ? ink : 0u; });
    std::vector<std::string> args = {"-fp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const kvtest::RunResult r = convert(args, file.bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    const PcxFile p = read_pcx(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.bytes_per_line, c.bytes_per_line);
    EXPECT_EQ(p.trailer.size(), c.bits == 8 ? 769u : 0u) << "bytes left over after the rows";
    ASSERT_EQ(p.width, c.width * c.sx);
    for (long y = 0; y < 3; ++y) {
      for (long x = 0; x < p.width; ++x) {
        ASSERT_EQ(p.values[static_cast<size_t>(y * p.width + x)], file.at(x / c.sx, y) == ink ? c.drawn : 0u)
            << x << ", " << y;
      }
    }
  }
}

// x and y maximum are 16-bit: sides up to 65535 are written whole, longer ones refused before any byte.
TEST(Pcx, SidesUpTo65535) {
  struct Case {
    long width, height;  // of the dump, depth 1
    std::vector<std::string> args;
    long out_width, out_height;  // 0: refused
  } cases[] = {
      {21845, 1, {"-s3:1"}, 65535, 1},    {32767, 1, {"-s2:1", "-b1"}, 0, 0},    // 65536
      {21845, 1, {"-s3:1", "-b1"}, 0, 0},                                        // 65537
      {1, 21845, {"-s1:3"}, 1, 65535},    {1, 21845, {"-s1:3", "-b0:1"}, 0, 0},  // 65537 rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " on " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    const RasterFile file(c.width, c.height, 1,
                          [](long x, long y) { return unsigned(x + y) % 7 == 0 ? 1u : 0u; });
    std::vector<std::string> args = {"-fp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const kvtest::RunResult r = convert(args, file.bytes());
    if (c.out_width == 0) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err.ends_with("\nOutput image too large\n")) << r.err;
      EXPECT_EQ(r.out, "");
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(le16(r.out, 8), c.out_width - 1);
    EXPECT_EQ(le16(r.out, 10), c.out_height - 1);
    const PcxFile p = read_pcx(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.bytes_per_line, (c.out_width + 7) / 8);
    EXPECT_EQ(p.trailer, "");
    const long sx = c.out_width / c.width, sy = c.out_height / c.height;
    for (long y = 0; y < p.height; ++y) {
      for (long x = 0; x < p.width; ++x) {
        ASSERT_EQ(p.values[static_cast<size_t>(y * p.width + x)], file.at(x / sx, y / sy)) << x << ", " << y;
      }
    }
  }
}

TEST(Pcx, StrictReadingAndDecodersSeeEveryPixel) {
  const RasterFile screen2(123, 45, 2, screen), noise1(77, 31, 1, noise);
  std::array<Rgb, 256> colours = initial_colours();
  colours[4] = {200, 0, 0}, colours[9] = {0, 200, 0}, colours[200] = {0, 0, 200};
  const std::vector<std::string> colour_args = {"-c4=200:0:0", "-c9=0:200:0", "-c200=0:0:200"};
  struct Case {
    const char* what;
    const RasterFile* file;
    std::vector<std::string> args;
    Expect expect;
    int bits;
  } cases[] = {
      {"depth 2", &screen2, {}, {&screen2}, 2},
      {"depth 2, framed -b2:3 and scaled", &screen2, {"-b2:3", "-s2:3"}, {&screen2, 2, 3, 2, 3}, 2},
      {"depth 1", &noise1, {"-b1"}, {&noise1, 1, 1, 1, 0, false, {0, 1, 2, 3}, 1}, 1},
      {"depth 3 as 4 bits", &screen2, {"-p3=4", "-b1:1"}, {&screen2, 1, 1, 1, 1, false, {0, 1, 2, 4}, 4}, 4},
      {"depth 4", &screen2, {"-p0=9", "-s3"}, {&screen2, 3, 1, 0, 0, false, {9, 1, 2, 3}, 3}, 4},
      {"depth 8", &screen2, {"-p3=200", "-r"}, {&screen2, 1, 1, 0, 0, true, {0, 1, 2, 200}, 200}, 8},
      // Entry 3 as the border of a depth-1 image takes 8 bits, and does not run into its neighbours.
      {"depth 1 with a border of entry 200",
       &noise1,
       {"-p1=4", "-p3=200", "-b2"},
       {&noise1, 1, 1, 2, 0, false, {0, 4, 2, 200}, 200},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = colour_args;
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-fp");
    kvtest::RunResult r = convert(args, c.file->bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    PcxFile p = read_pcx(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.bits, c.bits);
    ASSERT_EQ(p.width, c.expect.width());
    ASSERT_EQ(p.height, c.expect.height());
    for (long y = 0; y < p.height; ++y) {
      for (long x = 0; x < p.width; ++x) {
        ASSERT_EQ(p.values[static_cast<size_t>(y * p.width + x)], c.expect.value(x, y)) << x << ", " << y;
      }
    }
    expect_decoders_read('p', r.out, c.expect, colours, c.bits == 1);
  }
}

}  // namespace

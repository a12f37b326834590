// The PNG writer: the chunks and their checksums, the bit depth and the palette by output depth, the rows
// inflated and unpacked by a strict reader here, and every pixel read back by ImageMagick and netpbm.
#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>

#include "kvfile/raster/conversion.h"
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// Feeds small rasters to rfconv with -fn and takes the PNG output apart again. read_png cuts it
// into chunks, inflates the image data and unpacks one value per pixel; it stops at the first
// fault and leaves a text in problem, so a test looks at problem before it uses the other fields.
// The main test compares values, palette and header with an Expect and then hands the same bytes
// to the outside decoders. The other tests cover outputs without pixels, a PNG library that cannot
// be used, and the libraries that a separate rfconv process loads.
unsigned long be32(const std::string& s, size_t at) {
  return be32_at(s, at);
}

// A strict reading of the writer's PNG file: the signature, the chunks IHDR, PLTE, IDAT... and IEND in
// this order with no other chunk and good checksums, the image data inflated to exactly one filter byte 0
// and the packed pixels per row, the bits after the last pixel of a row zero.
struct PngFile {
  long width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, interlace = -1;
  std::string palette;
  // Row after row without the padding, so pixel (x, y) is at y * width + x.
  std::vector<unsigned> values;
  std::string problem;
};

PngFile read_png(const std::string& s) {
  PngFile p;
  // The literal holds no zero byte, so compare sees all eight characters of it; a shorter input
  // differs in length and is turned away here too.
  if (s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return p.problem = "no PNG signature", p;
  std::vector<std::string> types;
  std::string idat;
  for (size_t at = 8; at < s.size();) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. This check
    // covers the read of the length, the next one the reads of the data and the checksum.
    if (at + 12 > s.size()) return p.problem = "cut chunk", p;
    const size_t length = be32(s, at);
    if (at + 12 + length > s.size()) return p.problem = "cut chunk", p;
    const std::string type = s.substr(at + 4, 4), data = s.substr(at + 8, length);
    const auto* bytes = reinterpret_cast<const Bytef*>(s.data() + at + 4);
    // The checksum covers the type and the data but not the length, so it starts 4 bytes into the
    // chunk and runs over 4 + length bytes.
    if (crc32(0, bytes, static_cast<uInt>(4 + length)) != be32(s, at + 8 + length)) {
      return p.problem = "bad checksum of " + type, p;
    }
    // Neighbouring chunks of one type count once, so the image data may come in several IDAT
    // chunks; another type between them adds entries and fails the order check below.
    if (types.empty() || types.back() != type) types.push_back(type);
    if (type == "IHDR") {
      // Must come before the reads of data, which go up to index 12.
      if (length != 13) return p.problem = "IHDR length", p;
      p.width = static_cast<long>(be32(data, 0)), p.height = static_cast<long>(be32(data, 4));
      p.bit_depth = static_cast<unsigned char>(data[8]), p.colour_type = static_cast<unsigned char>(data[9]);
      if (data[10] != 0 || data[11] != 0) return p.problem = "compression or filter method", p;
      p.interlace = static_cast<unsigned char>(data[12]);
    }
    if (type == "PLTE") p.palette = data;
    // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
    if (type == "IDAT") idat += data;
    at += 12 + length;
  }
  if (types != std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}) {
    return p.problem = "chunks " + testing::PrintToString(types), p;
  }
  // Rows end on whole bytes: 125 pixels of 4 bits are 500 bits, which gives (500 + 7) / 8 = 63
  // bytes with 4 bits of padding.
  const size_t row_bytes = static_cast<size_t>((p.width * p.bit_depth + 7) / 8);
  const size_t want = (1 + row_bytes) * static_cast<size_t>(p.height);
  std::string raw(want + 1, '\0');  // one byte more: inflating must end exactly at the size
  uLongf size = static_cast<uLongf>(raw.size());
  // uncompress sets size to the bytes it wrote. One byte too many gives want + 1, still more gives
  // an error, and too few leave size below want.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      size != want) {
    return p.problem = "image data does not inflate to the rows", p;
  }
  for (long y = 0; y < p.height; ++y) {
    const size_t row = static_cast<size_t>(y) * (1 + row_bytes);
    if (raw[row] != 0) return p.problem = "filter byte not 0", p;
    for (long bit = 0; bit < static_cast<long>(row_bytes) * 8; bit += p.bit_depth) {
      const auto byte = static_cast<unsigned char>(raw[row + 1 + static_cast<size_t>(bit / 8)]);
      // The leftmost pixel sits in the highest bits. With 2 bits per pixel and the byte 0x1B, bit
      // 2 gives 0x1B >> 4 = 1, masked with 3: value 1.
      const unsigned v = byte >> (8 - p.bit_depth - bit % 8) & ((1u << p.bit_depth) - 1);
      if (bit / p.bit_depth < p.width) {
        p.values.push_back(v);
      } else if (v != 0) {
        return p.problem = "padding bits not zero", p;
      }
    }
  }
  return p;
}

// Red, green and blue of one entry stand together here, unlike the Sun colour map, which keeps the
// three colours in separate blocks of 256.
std::string palette_of(const std::array<Rgb, 256>& colours, int entries) {
  std::string s;
  for (int i = 0; i < entries; ++i) {
    const Rgb& c = colours[static_cast<size_t>(i)];
    s += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  }
  return s;
}

TEST(Png, BitDepthPaletteAndEveryPixel) {
  const RasterFile screen2(123, 45, 2, screen), noise1(77, 31, 1, noise), small(3, 2, 2, noise);
  const RasterFile wide(1000, 3, 2, noise);
  std::array<Rgb, 256> colours = initial_colours();
  // These entries and the -c arguments below must agree. An entry beyond the output depth is cut
  // off by palette_of: 200 shows up at depth 8 only.
  colours[4] = {200, 0, 0}, colours[9] = {0, 200, 0}, colours[15] = {1, 2, 3}, colours[16] = {4, 5, 6};
  colours[31] = {7, 8, 9}, colours[200] = {0, 0, 200}, colours[255] = {250, 251, 252};
  const std::vector<std::string> colour_args = {"-c4=200:0:0",      "-c9=0:200:0", "-c15=1:2:3",
                                                "-c16=4:5:6",       "-c31=7:8:9",  "-c200=0:0:200",
                                                "-c255=250:251:252"};
  struct Case {
    const char* what;
    const RasterFile* file;
    std::vector<std::string> args;
    Expect expect;
    // depth is what the messages report, the bits needed for the largest output value; bit_depth
    // is what the file stores. A value of 4 needs 3 bits but is stored in 4, and 31 needs 5 but is
    // stored in 8.
    int depth, bit_depth;
  } cases[] = {
      {"depth 2", &screen2, {}, {&screen2}, 2, 2},
      {"depth 1, framed", &noise1, {"-b1"}, {&noise1, 1, 1, 1, 0, false, {0, 1, 2, 3}, 1}, 1, 1},
      {"depth 2, framed and scaled", &screen2, {"-b2:3", "-s2:3"}, {&screen2, 2, 3, 2, 3}, 2, 2},
      {"depth 3 in 4 bits",
       &screen2,
       {"-p3=4", "-b1:1"},
       {&screen2, 1, 1, 1, 1, false, {0, 1, 2, 4}, 4},
       3,
       4},
      {"depth 4",
       &screen2,
       {"-p0=9", "-p1=15", "-s3"},
       {&screen2, 3, 1, 0, 0, false, {9, 15, 2, 3}, 3},
       4,
       4},
      {"depth 5 in 8 bits",
       &noise1,
       {"-p0=16", "-p1=31"},
       {&noise1, 1, 1, 0, 0, false, {16, 31, 2, 3}, 31},
       5,
       8},
      {"depth 8, turned",
       &screen2,
       {"-p3=200", "-r"},
       {&screen2, 1, 1, 0, 0, true, {0, 1, 2, 200}, 200},
       8,
       8},
      {"depth 8, all 256 entries",
       &small,
       {"-p2=255", "-i"},
       {&small, 1, 1, 0, 0, false, {3, 255, 1, 0}, 0},
       8,
       8},
      {"inverted, turned, scaled, framed",
       &small,
       {"-i", "-r", "-s3:2", "-b0:1"},
       {&small, 3, 2, 0, 1, true, {3, 2, 1, 0}, 0},
       2,
       2},
      {"a long row", &wide, {"-s9:1"}, {&wide, 9, 1}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = colour_args;
    args.insert(args.end(), c.args.begin(), c.args.end());
    // No file name is given, so the raster goes in by standard input and the PNG comes back in
    // r.out.
    args.push_back("-fn");
    kvtest::RunResult r = convert(args, c.file->bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.ends_with("Output: PNG, Width = " + std::to_string(c.expect.width()) +
                                ", Height = " + std::to_string(c.expect.height()) +
                                ", Depth = " + std::to_string(c.depth) + "\n"))
        << r.err;
    PngFile p = read_png(r.out);
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.colour_type, 3);
    EXPECT_EQ(p.interlace, 0);
    EXPECT_EQ(p.bit_depth, c.bit_depth);
    // The palette follows the reported depth and not the stored one: depth 5 has 32 entries, 96
    // bytes, although its pixels take 8 bits.
    EXPECT_EQ(p.palette, palette_of(colours, 1 << c.depth));
    // The sizes are asserted first because the loop takes its bounds from p and its expected
    // values from c.expect.
    ASSERT_EQ(p.width, c.expect.width());
    ASSERT_EQ(p.height, c.expect.height());
    for (long y = 0; y < p.height; ++y) {
      for (long x = 0; x < p.width; ++x) {
        ASSERT_EQ(p.values[static_cast<size_t>(y * p.width + x)], c.expect.value(x, y)) << x << ", " << y;
      }
    }
    expect_decoders_read('n', r.out, c.expect, colours, false);
  }
}

// No PNG has a side of 0 pixels: such an output is refused before any byte of it, whatever the input.
TEST(Png, AnEmptyImageIsRefused) {
  for (const auto& [width, height] : {std::pair{0, 0}, {0, 5}, {7, 0}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // The input is a bare header, which is complete for these sizes since there are no pixels to
    // follow.
    kvtest::RunResult r = convert({"-fn"}, kvtest::raster_header(width, height, 2));
    EXPECT_EQ(r.status, 1);
    // The usual output line is still printed, and the refusal comes after it.
    EXPECT_TRUE(r.err.ends_with("Depth = 2\nThe PNG image requires at least one pixel\n")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A border gives the empty dump pixels.
  kvtest::RunResult r = convert({"-fn", "-b1:1"}, kvtest::raster_header(0, 0, 2));
  EXPECT_EQ(r.status, 0) << r.err;
  PngFile p = read_png(r.out);
  ASSERT_EQ(p.problem, "");
  // Width and height are 0 + 2 * 1 each, so the four pixels are all border, value 3.
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.values, (std::vector<unsigned>{3, 3, 3, 3}));
}

// libpng is loaded for PNG output only: where it is missing, or is not libpng, the run names it and ends
// before the output file is made or any byte is written.
TEST(Png, WithoutTheLibrary) {
  const std::string in = kvtest::temp_path("nolib-in.ras"), out = kvtest::temp_path("nolib-out.png");
  kvtest::write_file(in, RasterFile(5, 3, 2, noise).bytes());
  // The input is opened and reported before the library is tried, so this line stands in the
  // messages while no output line does.
  const std::string input_line = "Input : Version 0, Width = 5, Height = 3, Depth = 2\n";
  const struct {
    // The first name is one the loader cannot find; the second loads, but lacks the libpng
    // function that is looked up.
    const char* library;
    std::string message;
  } cases[] = {
      {"libKV-none.so.0", "libKV-none.so.0 : cannot load the PNG library (Debian package libpng16-16)\n"},
      {"libc.so.6", "libc.so.6 : no png_create_write_struct in the PNG library (libpng 1.6)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    // A file left by an earlier round or run would make the check for its absence below fail
    // without cause.
    std::filesystem::remove(out);
    const rfconv::Host host{c.library};
    kvtest::RunResult to_file = convert({"-fn", in, out}, {}, host);
    kvtest::RunResult to_stdout = convert({"-fn", in}, {}, host);
    for (const kvtest::RunResult& r : {to_file, to_stdout}) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, kBanner + input_line + c.message);
      EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  std::remove(in.c_str());
}

// The program does not link libpng: the other formats start without it (nor zlib), and -fn loads it.
TEST(Png, OnlyPngOutputLoadsTheLibrary) {
  // A separate process is needed: this test program calls zlib itself, so its own loaded libraries
  // would prove nothing about rfconv.
  const char* bin = std::getenv("KV_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KV_BIN_DIR is not set";
  const std::string in = kvtest::temp_path("libs-in.ras"), log = kvtest::temp_path("libs-loaded.txt");
  kvtest::write_file(in, RasterFile(5, 3, 2, noise).bytes());
  for (const char* format : {"-fs", "-fg", "-fp", "-fc", "-fn"}) {
    SCOPED_TRACE(format);
    // LD_DEBUG=libs makes the glibc loader report its library searches on standard error. The
    // shell empties the log for each format, so nothing carries over from the one before.
    const std::string command =
        "LD_DEBUG=libs " + std::string(bin) + "/rfconv " + format + " " + in + " >/dev/null 2>" + log;
    const int status = std::system(command.c_str());
    const std::string loaded = kvtest::read_file(log);
    // Shows that the log really was written; with an empty log the checks for missing names would
    // pass for nothing.
    EXPECT_NE(loaded.find("libc.so.6"), std::string::npos) << "the loader listed no library:\n" << loaded;
    const bool png = std::string(format) == "-fn";
    EXPECT_EQ(loaded.find("libpng16.so.16") != std::string::npos, png) << loaded;
    // zlib goes with libpng, which needs it, so the two names must appear or be absent together.
    EXPECT_EQ(loaded.find("libz.so") != std::string::npos, png) << loaded;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::remove(in.c_str());
  std::remove(log.c_str());
}

}  // namespace

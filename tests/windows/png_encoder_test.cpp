// The PNG encoder of the Windows build (kvfile/platform/png_encoder.h), tested here on Linux: its files read
// strictly (chunk order, lengths, CRC-32s, the zlib stream inflated by zlib to exactly the rows, Adler-32
// checked by zlib), and their header, palette and rows the same as those of libpng's file of the image.
#include "kvfile/platform/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/raster/conversion.h"
#include "kvfile/raster/raster.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace {

unsigned long be32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return static_cast<unsigned long>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// A PNG file taken apart: the data of each chunk type, the IDAT chunks' sizes, the inflated image data.
struct PngParts {
  std::vector<std::string> types;  // every chunk's type, in order
  std::string header, palette, rows;
  std::vector<size_t> idat_sizes;
  size_t idat_total = 0;
  std::string problem;
};

PngParts take_apart(const std::string& s, size_t raw_size) {
  PngParts p;
  if (s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return p.problem = "no PNG signature", p;
  std::string idat;
  for (size_t at = 8; at < s.size();) {
    if (at + 12 > s.size()) return p.problem = "cut chunk", p;
    const size_t length = be32(s, at);
    if (at + 12 + length > s.size()) return p.problem = "cut chunk", p;
    const std::string type = s.substr(at + 4, 4), data = s.substr(at + 8, length);
    if (crc32(0, reinterpret_cast<const Bytef*>(s.data() + at + 4), static_cast<uInt>(4 + length)) !=
        be32(s, at + 8 + length))
      return p.problem = "bad CRC of " + type, p;
    p.types.push_back(type);
    if (type == "IHDR") p.header = data;
    if (type == "PLTE") p.palette = data;
    if (type == "IDAT") idat += data, p.idat_sizes.push_back(length);
    at += 12 + length;
  }
  p.idat_total = idat.size();
  std::string raw(raw_size + 1, '\0');  // one byte more: the stream must end exactly at the rows
  uLongf size = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      size != raw_size)
    return p.problem = "the image data does not inflate to the rows", p;
  raw.resize(raw_size);
  p.rows = raw;
  return p;
}

std::string encode(const kvfile::OutputImage& image, const kvfile::ColourMap& colours, bool own) {
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream info;
  {
    kvfile::ByteSink sink(out);
    if (own) {
      kvfile::platform::encode_png(image, colours, sink);
    } else {
      kvfile::Conversion conversion;
      conversion.colour_map = colours;
      kvfile::load_png(conversion);
      kvfile::write_png(image, conversion, sink, info);
    }
    sink.flush();
  }
  return out.str();
}

// Every case's file of our encoder holds what libpng's holds, and nothing else.
TEST(PngEncoder, TheImageOfLibpngsFile) {
  std::mt19937 random(7);
  auto noise = [&](long, long) { return static_cast<unsigned>(random() % 4); };
  auto screen = [](long x, long y) { return static_cast<unsigned>((x / 9 + y / 5) % 4); };
  const kvtest::RasterFile one(1, 1, 2, screen), screen2(640, 350, 2, screen), noise1(301, 77, 1, noise),
      wide(3000, 40, 2, noise), tall(8, 9000, 2, screen), noise2(500, 400, 2, noise);
  kvfile::ColourMap colours = kvfile::initial_colour_map();
  colours[5] = {1, 2, 3}, colours[200] = {250, 0, 9};
  const struct Case {
    const char* what;
    const kvtest::RasterFile* file;
    kvfile::PixelMap map;
    kvfile::Scale scale;
  } cases[] = {
      {"one pixel", &one, {0, 1, 2, 3}, {}},
      {"a screen, depth 2", &screen2, {0, 1, 2, 3}, {}},
      {"noise at depth 1, framed", &noise1, {0, 1, 2, 3}, {1, 1, 2, 3}},
      {"rows longer than the window", &wide, {0, 1, 2, 3}, {9, 1, 0, 0}},
      {"many short rows, scaled", &tall, {0, 1, 2, 3}, {2, 3, 1, 1}},
      {"depth 3 in 4 bits", &screen2, {0, 5, 2, 3}, {}},
      {"depth 8", &noise2, {0, 1, 200, 3}, {2, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.file->bytes(), std::ios::in | std::ios::binary);
    kvfile::Image raster;
    ASSERT_EQ(kvfile::load_raster(in, false, nullptr, raster), kvfile::Load::kOk);
    const kvfile::OutputImage image(raster, c.map, c.scale);
    int bits = 1;
    while (bits < image.output_depth()) bits *= 2;
    const size_t raw =
        static_cast<size_t>(image.height()) * (1 + static_cast<size_t>((image.width() * bits + 7) / 8));
    const PngParts own = take_apart(encode(image, colours, true), raw);
    const PngParts theirs = take_apart(encode(image, colours, false), raw);
    ASSERT_EQ(own.problem, "");
    ASSERT_EQ(theirs.problem, "");
    std::vector<std::string> types = {"IHDR", "PLTE"};
    types.insert(types.end(), own.idat_sizes.size(), "IDAT");
    types.push_back("IEND");
    EXPECT_EQ(own.types, types);
    for (size_t size : own.idat_sizes) EXPECT_LE(size, size_t{1} << 16);
    EXPECT_EQ(own.header, theirs.header);
    EXPECT_EQ(own.palette, theirs.palette);
    EXPECT_TRUE(own.rows == theirs.rows) << "the rows differ";
    // Deflated, not stored: noise grows by at most the ninth bit of the fixed codes, a picture shrinks.
    EXPECT_LE(own.idat_total, raw + raw / 8 + 16);
  }
}

// A screen dump compresses to a small part of its rows: the matches reach back over runs and rows.
TEST(PngEncoder, AScreenDumpCompresses) {
  std::istringstream in(kvtest::read_file(kvtest::source_path("examples/timing-640x480-d2.ras")),
                        std::ios::in | std::ios::binary);
  kvfile::Image raster;
  ASSERT_EQ(kvfile::load_raster(in, false, nullptr, raster), kvfile::Load::kOk);
  const kvfile::OutputImage image(raster, {0, 1, 2, 3}, {});
  const size_t raw = 480 * (1 + 160);
  const PngParts own = take_apart(encode(image, kvfile::initial_colour_map(), true), raw);
  ASSERT_EQ(own.problem, "");
  EXPECT_LT(own.idat_total, raw / 6);  // about twice the size of libpng's, whose codes are made for the data
}

// The deflater alone, its input given in pieces of every size: matches at the window's far end and beyond
// it, runs longer than a match, overlapping copies, and input that has no match; zlib's inflate gives the
// input back.
TEST(PngEncoder, DeflateGivesTheInputBack) {
  std::mt19937 random(11);
  std::string pattern(40000, '\0');
  for (char& c : pattern) c = static_cast<char>(random());
  const std::string inputs[] = {
      "",
      "a",
      "abcabcabcabcabcabcabc",
      std::string(100000, '\0'),
      pattern + pattern,                                              // 40000 back: beyond the window
      pattern.substr(0, 32768) + pattern.substr(0, 32768) + "xyz",    // exactly the window back
      pattern.substr(0, 32767) + pattern.substr(0, 32767),            // one less
      pattern + std::string(1000, 'q') + pattern.substr(100, 20000),  // noise, a run, then a match
  };
  for (const std::string& input : inputs) {
    for (size_t piece : {size_t{1}, size_t{257}, size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(input.size()) + " bytes in pieces of " + std::to_string(piece));
      kvfile::platform::Deflater deflater;
      std::string stream = "\x78\x01";
      for (size_t at = 0; at < input.size(); at += piece) {
        deflater.add(reinterpret_cast<const uint8_t*>(input.data()) + at, std::min(piece, input.size() - at));
      }
      deflater.finish();
      stream.append(deflater.output().begin(), deflater.output().end());
      const uint32_t adler =
          kvfile::platform::adler32(1, reinterpret_cast<const uint8_t*>(input.data()), input.size());
      for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>(adler >> shift);
      std::string back(input.size() + 1, '\0');
      uLongf size = static_cast<uLongf>(back.size());
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                           reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                Z_OK);
      back.resize(size);
      EXPECT_TRUE(back == input);
    }
  }
}

// The checksums against zlib's.
TEST(PngEncoder, Checksums) {
  std::string bytes(70000, '\0');
  std::mt19937 random(3);
  for (char& c : bytes) c = static_cast<char>(random());
  bytes.replace(1000, 20000, 20000, '\xFF');  // sums that pass 2^16 many times over
  for (size_t n : {size_t{0}, size_t{1}, size_t{5552}, size_t{5553}, bytes.size()}) {
    SCOPED_TRACE(n);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(kvfile::platform::crc32(0, data, n), ::crc32(0, data, static_cast<uInt>(n)));
    EXPECT_EQ(kvfile::platform::adler32(1, data, n), ::adler32(1, data, static_cast<uInt>(n)));
  }
}

}  // namespace

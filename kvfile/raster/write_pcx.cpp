// PCX version 5: a 128-byte header, the rows packed into one plane and run-length coded row by row, and
// for 8 bits per pixel a 256-entry palette after the data. 16-bit fields are little-endian.
//
//   offset  size  field
//   0       1     manufacturer 0x0A
//   1       1     version 5
//   2       1     encoding 1 (run-length)
//   3       1     bits per pixel P: 1, 2 or 4 as the output depth needs (depth 3 takes 4), else 8
//   4       2 x 4 x minimum 0, y minimum 0, x maximum width - 1, y maximum height - 1
//   12      2 x 2 horizontal and vertical resolution 0
//   16      48    16-entry palette: for P up to 4 colour map entries 0 to 2^P - 1, then white up to 16;
//                 for P = 8 entries 0 to 15
//   64      1     reserved 0
//   65      1     planes 1
//   66      2     bytes per line: (width x P + 7) / 8
//   68      2     palette info 1
//   70      58    filler 0
//   128     ...   the rows, top first
//   then, P = 8 only: 0x0C and colour map entries 0 to 255 as red, green, blue
//
// A row: the pixels P bits each, most significant bits first, the last byte completed with zero bits;
// then coded in runs of at most 63 equal bytes, never across the end of a row. A run of more than one byte,
// or a single byte of 0xC0 or more, is the count byte 0xC0 + n followed by the byte; any other single byte
// is itself.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

constexpr long kMaxSide = 65535;  // x and y maximum are 16-bit

// Codes one packed row into `to` (room for 2 x n bytes) and returns the coded length: each run of equal
// bytes, at most 63 long, as a count byte and the byte, a lone byte below 0xC0 as itself.
size_t code_row(const uint8_t* row, size_t n, uint8_t* to) {
  uint8_t* const start = to;
  for (size_t i = 0; i < n;) {
    const uint8_t byte = row[i];
    size_t end = i + 1;
    const size_t limit = std::min(n, i + 63);
    const uint64_t eight =
        0x0101010101010101u * byte;  // the byte eight times, to pass runs 8 bytes at a time
    for (uint64_t w; end + 8 <= limit && (std::memcpy(&w, row + end, 8), w == eight);) end += 8;
    while (end < limit && row[end] == byte) ++end;
    const size_t count = end - i;
    if (count > 1 || byte >= 0xC0) *to++ = static_cast<uint8_t>(0xC0 + count);
    *to++ = byte;
    i = end;
  }
  return static_cast<size_t>(to - start);
}

int bits_per_pixel(int depth) {
  if (depth == 3) return 4;  // whole pixels per byte, which every PCX reader takes
  return depth <= 4 ? depth : 8;
}

}  // namespace

void pcx_check(const OutputImage& image) {
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
}

void write_pcx(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err) {
  const ColourMap& colours = conv.colour_map;
  const int bits = bits_per_pixel(image.output_depth());
  char line[128];
  std::snprintf(line, sizeof line, "Output: PCX Version 5, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), bits);
  err << line;

  out.put(0x0A);
  out.put(5);
  out.put(1);
  out.put(static_cast<unsigned>(bits));
  out.put_le16(0);
  out.put_le16(0);
  out.put_le16(static_cast<unsigned long>(image.width() - 1));
  out.put_le16(static_cast<unsigned long>(image.height() - 1));
  out.put_le16(0);
  out.put_le16(0);
  const size_t in_table = bits <= 4 ? size_t{1} << bits : 16;
  for (size_t i = 0; i < 16; ++i) {
    const Rgb rgb = i < in_table ? colours[i] : Rgb{255, 255, 255};
    out.put(rgb.red);
    out.put(rgb.green);
    out.put(rgb.blue);
  }
  out.put(0);
  out.put(1);
  out.put_le16(static_cast<unsigned long>((image.width() * bits + 7) / 8));
  out.put_le16(1);
  out.put_n(0, 58);

  OutputRows rows(image, bits, image.width());
  std::vector<uint8_t> coded(2 * rows.size());
  for (long y = 0; y < image.height(); ++y)
    out.write(coded.data(), code_row(rows.row(y), rows.size(), coded.data()));

  if (bits == 8) {
    out.put(0x0C);
    for (const Rgb& rgb : colours) {
      out.put(rgb.red);
      out.put(rgb.green);
      out.put(rgb.blue);
    }
  }
}

}  // namespace kvfile

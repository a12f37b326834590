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
#include <cstdio>
#include <ostream>

#include "rfconv/conversion.h"

namespace rfconv {

namespace {

constexpr long kMaxSide = 65535;  // x and y maximum are 16-bit

class RunCoder {
 public:
  explicit RunCoder(ByteSink& out) : out_(out) {}

  void put(unsigned byte) {
    if (count_ > 0 && byte == byte_ && count_ < 63) {
      ++count_;
      return;
    }
    close();
    byte_ = byte;
    count_ = 1;
  }

  void close() {
    if (count_ == 0) return;
    if (count_ > 1 || byte_ >= 0xC0) out_.put(0xC0 + count_);
    out_.put(byte_);
    count_ = 0;
  }

 private:
  ByteSink& out_;
  unsigned byte_ = 0;
  unsigned count_ = 0;  // 0: no run open
};

int bits_per_pixel(int depth) {
  if (depth == 3) return 4;  // whole pixels per byte, which every PCX reader takes
  return depth <= 4 ? depth : 8;
}

}  // namespace

bool pcx_fits(const OutputImage& image) {
  return image.width() <= kMaxSide && image.height() <= kMaxSide;
}

void write_pcx(const OutputImage& image, const ColourMap& colours, ByteSink& out, std::ostream& err) {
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

  RunCoder runs(out);
  for (long y = 0; y < image.height(); ++y) {
    unsigned byte = 0;
    int free = 8;  // bits still free in the byte being packed
    image.for_each_pixel(y, [&](unsigned v) {
      free -= bits;
      byte |= v << free;
      if (free == 0) {
        runs.put(byte);
        byte = 0;
        free = 8;
      }
    });
    if (free < 8) runs.put(byte);
    runs.close();
  }

  if (bits == 8) {
    out.put(0x0C);
    for (const Rgb& rgb : colours) {
      out.put(rgb.red);
      out.put(rgb.green);
      out.put(rgb.blue);
    }
  }
}

}  // namespace rfconv

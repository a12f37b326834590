// Bit-image printing. Both variants walk the raster columns from left to right and, along each graphics
// line, the rows from the bottom row up, so that the print is the image turned a quarter turn clockwise.
//
// Ink of a pixel of grey level v at (x, y):
//   v   dot mode 1 (dots of the pixel)                         dot mode 2 (2-bit code)
//   0   none                                                   00
//   1   none with flag 2 on, else one dot where x%3 == 0 and   00 with flag 2 on, else 01
//       y%3 == 0
//   2   one dot where x%2 == y%2                               10
//   3   all                                                    11
//
// A 720-pixel-wide image gets a black frame one pixel wide: the columns -1 and 720 are added and print
// black over the whole height, and its top and bottom rows print black.
#include "rfprint/bit_image.h"

#include <ostream>

#include "rfprint/printer_table.h"
#include "rfprint/token_language.h"

namespace rfprint {

namespace {

constexpr long kFramedWidth = 720;
constexpr unsigned kBlack = 3;

// The image as the print walks it: the column range and the frame.
struct Page {
  const raster::Image& image;
  bool framed;
  long first;  // first column of the range (-1 with the frame)
  long last;   // last column of the range (the width with the frame)
  long extra;  // columns the frame adds

  explicit Page(const raster::Image& im)
      : image(im),
        framed(im.width == kFramedWidth),
        first(framed ? -1 : 0),
        last(framed ? im.width : im.width - 1),
        extra(framed ? 2 : 0) {}

  // The grey level printed at (x, y): the frame is black, columns outside the image are white.
  unsigned level(long x, long y) const {
    if (framed && (x == -1 || x == image.width)) return kBlack;
    if (x < 0 || x >= image.width) return 0;
    if (framed && (y == 0 || y == image.height - 1)) return kBlack;
    return raster::pixel_at(image, x, y);
  }
};

// Dot mode 1: does a grey pixel get its one dot here?
bool grey_dot(unsigned level, long x, long y) {
  if (level == 2) return x % 2 == y % 2;
  if (level == 1) return !printer_flag(2) && x % 3 == 0 && y % 3 == 0;
  return false;
}

// Dot mode 2: the pixel's 2-bit code.
unsigned grey_code(unsigned level) {
  return level == 1 && printer_flag(2) ? 0 : level;
}

// The dot mode and the dots per byte of the definition, or false (with a message) when no pixel fits a
// graphics byte: only dot modes 1 and 2 exist, a column band needs a column per byte and a raster line
// two dots per pixel.
bool graphics_shape(bool raster_lines, int& dot_mode, int& dots) {
  dot_mode = printer_param(9);
  dots = printer_param(0);
  const int least = raster_lines ? 2 : dot_mode;
  if ((dot_mode == 1 || dot_mode == 2) && dots >= least && dots <= 8) return true;
  *g_printer.err << (raster_lines ? "print_raster_lines" : "print_column_bands")
                 << " : no pixel fits a graphics byte\n";
  return false;
}

int send_line(const std::vector<uint8_t>& line) {
  if (PrinterSendGraphics(line) != static_cast<long>(line.size())) return -1;
  return PrinterSendCommand(8);
}

uint8_t reverse_bits(uint8_t b, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; ++i) {
    if (b & (1u << i)) r |= 1u << (bits - 1 - i);
  }
  return static_cast<uint8_t>(r);
}

// Rebuilds the byte over the positions of `mask`, from bit 7 down: each gets the next dot bit, from bit
// bits - 1 down; the other positions are 0.
uint8_t spread_bits(uint8_t b, int bits, unsigned mask) {
  unsigned r = 0;
  int from = bits - 1;
  for (int pos = 7; pos >= 0; --pos) {
    if ((mask & (1u << pos)) == 0) continue;
    if (from >= 0 && (b & (1u << from))) r |= 1u << pos;
    --from;
  }
  return static_cast<uint8_t>(r);
}

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

int PrinterSetGeometry(long dots, long lines, long bytes) {
  if (PrinterSetParam(6, dots) != 0 || PrinterSetParam(7, lines) != 0 || PrinterSetParam(8, bytes) != 0) {
    *g_printer.err << "PrinterSetGeometry : image too large\n";
    return -1;
  }
  return 0;
}

// Column bands: a band of n = dots per byte / dot mode columns per graphics line, one entry per raster
// row from the bottom up, the band's first column in the highest dot bits:
//   dot mode 1: two bytes A, B per row, one bit per column; black sets the column's bit in both, a grey
//               dot in B only (every pixel is two dots along the line, one pin high)
//   dot mode 2: one byte per row, two bits per column holding the pixel's code (two pins high)
int print_column_bands(const raster::Image& image) {
  int dot_mode = 0;
  int dots = 0;
  if (!graphics_shape(false, dot_mode, dots)) return -1;
  const Page page(image);
  const long height = image.height;
  const long band = dots / dot_mode;
  const long width = image.width + page.extra;
  if (dot_mode == 1 ? PrinterSetGeometry(2 * height, 2 * width, 2 * height) != 0
                    : PrinterSetGeometry(height, width, height) != 0) {
    return -1;
  }

  std::vector<uint8_t> line;
  line.reserve(static_cast<size_t>(dot_mode == 1 ? 2 * height : height));
  for (long x0 = page.first; x0 <= page.last; x0 += band) {
    line.clear();
    for (long y = height - 1; y >= 0; --y) {
      unsigned a = 0;
      unsigned b = 0;
      for (long i = 0; i < band; ++i) {
        const long x = x0 + i;
        const unsigned level = page.level(x, y);
        if (dot_mode == 1) {
          const unsigned bit = 1u << (dots - 1 - i);
          if (level == kBlack) a |= bit;
          if (level == kBlack || grey_dot(level, x, y)) b |= bit;
        } else {
          a |= grey_code(level) << (dots - 2 - 2 * i);
        }
      }
      line.push_back(static_cast<uint8_t>(a));
      if (dot_mode == 1) line.push_back(static_cast<uint8_t>(b));
    }
    if (send_line(line) != 0) return -1;
  }
  return 0;
}

// Raster lines: one or two graphics lines per raster column, two dot bits per pixel, the rows from the
// bottom up, a byte holding dots / 2 pixels with the first in its highest dot bits:
//   dot mode 1: black gives 11 in both lines, a grey dot 01 in the first line only (every pixel is two
//               dots along the line and two lines high)
//   dot mode 2: the pixel's code in one line
int print_raster_lines(const raster::Image& image) {
  int dot_mode = 0;
  int dots = 0;
  if (!graphics_shape(true, dot_mode, dots)) return -1;
  const Page page(image);
  const long height = image.height;
  const long per_byte = dots / 2;
  const long bytes = (height + per_byte - 1) / per_byte;
  const long width = image.width + page.extra;
  if (dot_mode == 1 ? PrinterSetGeometry(2 * height, 2 * width, bytes) != 0
                    : PrinterSetGeometry(height, width, bytes) != 0) {
    return -1;
  }

  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  first.reserve(static_cast<size_t>(bytes));
  second.reserve(static_cast<size_t>(bytes));
  for (long x = page.first; x <= page.last; ++x) {
    first.clear();
    second.clear();
    unsigned a = 0;
    unsigned b = 0;
    long used = 0;  // pixels in the current bytes
    for (long y = height - 1; y >= 0; --y) {
      const unsigned level = page.level(x, y);
      if (dot_mode == 1) {
        a = a << 2 | (level == kBlack ? 3u : grey_dot(level, x, y) ? 1u : 0u);
        b = b << 2 | (level == kBlack ? 3u : 0u);
      } else {
        a = a << 2 | grey_code(level);
      }
      if (++used == per_byte) {
        first.push_back(static_cast<uint8_t>(a << (dots - 2 * used)));
        second.push_back(static_cast<uint8_t>(b << (dots - 2 * used)));
        a = b = 0;
        used = 0;
      }
    }
    if (used > 0) {
      first.push_back(static_cast<uint8_t>(a << (dots - 2 * used)));
      second.push_back(static_cast<uint8_t>(b << (dots - 2 * used)));
    }
    if (send_line(first) != 0) return -1;
    if (dot_mode == 1 && send_line(second) != 0) return -1;
  }
  return 0;
}

long PrinterSendGraphics(std::span<const uint8_t> bytes) {
  const long padded = PrinterPadLine(bytes, g_printer.pad);
  if (padded < 0) return -1;
  if (PrinterSetMode(PrinterMode::kGraphics) != 0) return -1;
  if (PrinterSendCommand(6) != 0) return -1;
  const long coded = PrinterEncodeLine(g_printer.pad, g_printer.code);
  if (PrinterWrite(g_printer.code) != coded) {
    *g_printer.err << "PrinterSendGraphics : PrinterWrite\n";
    return -1;
  }
  if (PrinterSendCommand(7) != 0) return -1;
  return static_cast<long>(bytes.size());
}

long PrinterPadLine(std::span<const uint8_t> bytes, std::vector<uint8_t>& buffer) {
  buffer.assign(bytes.begin(), bytes.end());
  const long multiple = printer_param(11);
  const long per_byte = printer_param(0) / (printer_param(9) == 2 ? 2 : 1);  // dots per byte
  if (multiple <= 1 || per_byte < 1) return static_cast<long>(buffer.size());
  const long dots = per_byte * static_cast<long>(bytes.size());
  if (dots % multiple == 0) return static_cast<long>(buffer.size());

  const long extra = (multiple - dots % multiple + per_byte - 1) / per_byte;
  buffer.resize(buffer.size() + static_cast<size_t>(extra), 0);
  const long count = static_cast<long>(buffer.size());
  if (PrinterSetParam(8, count) != 0 || PrinterSetParam(6, per_byte * count) != 0) {
    *g_printer.err << "PrinterPadLine : line too long\n";
    return -1;
  }
  return count;
}

// In this order, each over the whole line: reverse (flag 0, unless a byte has 1 dot), invert (flag 3),
// code (parameter 10), then on the coded bytes: spread (parameter 3 when it is not 2^k - 1), clear
// (parameter 1), set (parameter 2).
long PrinterEncodeLine(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  const int dots = printer_param(0) < 0 ? 0 : printer_param(0) > 8 ? 8 : printer_param(0);
  const unsigned dot_mask = 0xFFu >> (8 - dots);
  const bool reverse = printer_flag(0) && dots != 1;
  const bool invert = printer_flag(3);
  const int coding = printer_param(10);
  const char* hex = coding == 2 ? kHexUpper : kHexLower;

  out.clear();
  out.reserve(bytes.size() * (coding == 0 ? 1 : 2));
  for (uint8_t byte : bytes) {
    if (reverse) byte = reverse_bits(byte, dots);
    if (invert) byte = static_cast<uint8_t>(byte ^ dot_mask);
    if (coding == 0) {
      out.push_back(byte);
    } else {
      out.push_back(static_cast<uint8_t>(hex[byte >> 4]));
      out.push_back(static_cast<uint8_t>(hex[byte & 0x0F]));
    }
  }

  const unsigned spread = static_cast<unsigned>(printer_param(3)) & 0xFF;
  const unsigned clear = static_cast<unsigned>(printer_param(1)) & 0xFF;
  const unsigned set = static_cast<unsigned>(printer_param(2)) & 0xFF;
  const bool spreads = (spread & (spread + 1)) != 0;
  if (spreads || clear != 0 || set != 0) {
    for (uint8_t& byte : out) {
      if (spreads) byte = spread_bits(byte, dots, spread);
      if (clear != 0) byte = static_cast<uint8_t>(byte & ~clear);
      if (set != 0) byte = static_cast<uint8_t>(byte | set);
    }
  }
  return static_cast<long>(out.size());
}

}  // namespace rfprint

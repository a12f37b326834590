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
//
// The image is read in bands of eight columns: the levels of columns x0 .. x0 + 7 of every row, bottom row
// first, as one word of 2-bit levels per row. A tile of 32 bands is read together, a block of rows at a
// time, so that each row's bytes are read once while they are in the cache (a tiled transpose). Both
// variants make their bytes from these words with a few bit operations per word: a column band is one
// byte (or two) per word, and four words give a raster-line byte of each of the eight columns.
#include "kvfile/printer/bit_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>

#include "kvfile/printer/printer_table.h"
#include "kvfile/printer/token_language.h"

namespace kvfile {

namespace {

constexpr long kFramedWidth = 720;
constexpr long kColumns = 8;       // columns of a band word
constexpr uint16_t kLow = 0x5555;  // the low bit of each 2-bit level of a word

// The image as the print walks it: the column range, the frame, and the rows from the bottom up.
class Page {
 public:
  explicit Page(const kvfile::Image& image)
      : image_(image),
        framed_(image.width == kFramedWidth),
        first_(framed_ ? -1 : 0),
        last_(framed_ ? image.width : image.width - 1),
        extra_(framed_ ? 2 : 0) {
    rows_.reserve(static_cast<size_t>(image.height));
    for (long y = image.height - 1; y >= 0; --y) rows_.push_back(image.rows[static_cast<size_t>(y)].data());
  }

  long first() const { return first_; }
  long last() const { return last_; }
  long extra() const { return extra_; }

  // The bands at x0, x0 + step, ... x0 + (count - 1) x step: words[g x height + k] = the print levels of
  // columns x0 + g x step .. + 7 of row height - 1 - k, the band's first column in the top two bits; the
  // frame black, columns outside the image white. The rows are read a block at a time across all the
  // bands, so that each row's bytes are read while they are at hand.
  void read_bands(long x0, long step, long count, std::vector<uint16_t>& words) const;

 private:
  // Where a band's pixel bits are, and which of its columns are in the image or the frame.
  struct Band {
    long first_byte;  // of the 3 bytes that hold its bits
    int shift;        // of its first bit within them
    uint16_t valid;   // the columns inside the image
    uint16_t frame;   // the frame's columns
  };
  Band band_at(long x0) const;
  void read_band_at_edge(const Band& band, uint16_t* words) const;

  const kvfile::Image& image_;
  bool framed_;
  long first_;                        // first column of the range (-1 with the frame)
  long last_;                         // last column of the range (the width with the frame)
  long extra_;                        // columns the frame adds
  std::vector<const uint8_t*> rows_;  // bottom row first
};

constexpr long kBlockRows = 128;  // rows read across the bands at a time
constexpr long kTileBands = 32;   // bands read together

// Eight 1-bit pixels as eight 2-bit levels: each bit b becomes 0b.
constexpr std::array<uint16_t, 256> kWiden = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) t[b] |= static_cast<uint16_t>(((b >> i) & 1u) << (2 * i));
  }
  return t;
}();

// The band's word from the three bytes at its first byte.
inline uint16_t band_word(uint32_t window, int shift, int depth) {
  window <<= shift;
  return depth == 2 ? static_cast<uint16_t>(window >> 16) : kWiden[(window >> 24) & 0xFF];
}

Page::Band Page::band_at(long x0) const {
  Band band{};
  for (long c = 0; c < kColumns; ++c) {
    const long x = x0 + c;
    const auto pair = static_cast<uint16_t>(3u << (14 - 2 * c));
    if (x >= 0 && x < image_.width) band.valid |= pair;
    if (framed_ && (x == -1 || x == image_.width)) band.frame |= pair;
  }
  const long bit = x0 * image_.depth;
  band.first_byte = bit >> 3;  // rounded down, also before the row
  band.shift = static_cast<int>(bit & 7);
  return band;
}

// A band that starts before the row or ends near its end, row by row: bytes outside the row read as 0.
void Page::read_band_at_edge(const Band& band, uint16_t* words) const {
  const int depth = image_.depth;
  for (const uint8_t* row : rows_) {
    uint32_t window = 0;
    for (int i = 0; i < 3; ++i) {
      const long at = band.first_byte + i;
      if (at >= 0 && at < image_.stride) window |= uint32_t{row[at]} << (24 - 8 * i);
    }
    *words++ = static_cast<uint16_t>((band_word(window, band.shift, depth) & band.valid) | band.frame);
  }
}

void Page::read_bands(long x0, long step, long count, std::vector<uint16_t>& words) const {
  const long height = image_.height;
  const auto h = static_cast<size_t>(height);
  words.resize(static_cast<size_t>(count) * h);
  const int depth = image_.depth;
  std::vector<Band> inside;  // the bands whose three bytes lie in the row
  std::vector<uint16_t*> to;
  for (long g = 0; g < count; ++g) {
    const Band band = band_at(x0 + g * step);
    uint16_t* out = words.data() + static_cast<size_t>(g) * h;
    if (band.valid == 0) {
      std::fill(out, out + height, band.frame);
    } else if (band.first_byte < 0 || band.first_byte + 2 >= image_.stride) {
      read_band_at_edge(band, out);
    } else {
      inside.push_back(band);
      to.push_back(out);
    }
  }
  for (long k0 = 0; k0 < height; k0 += kBlockRows) {
    const long k1 = std::min(height, k0 + kBlockRows);
    for (size_t i = 0; i < inside.size(); ++i) {
      const Band& band = inside[i];
      uint16_t* out = to[i];
      const auto at = static_cast<size_t>(band.first_byte);
      for (long k = k0; k < k1; ++k) {
        const uint8_t* p = rows_[static_cast<size_t>(k)] + at;
        const uint32_t window = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8;
        out[k] = static_cast<uint16_t>((band_word(window, band.shift, depth) & band.valid) | band.frame);
      }
    }
  }
  if (framed_ && height > 0) {  // the top and bottom rows
    for (long g = 0; g < count; ++g) {
      const Band band = band_at(x0 + g * step);
      uint16_t* out = words.data() + static_cast<size_t>(g) * h;
      out[0] = static_cast<uint16_t>(band.valid | band.frame);
      out[height - 1] = static_cast<uint16_t>(band.valid | band.frame);
    }
  }
}

// The levels of a word sorted into masks of the low bits of their columns.
struct Levels {
  uint16_t black, dark, light;
  explicit Levels(uint16_t word) {
    const auto high = static_cast<uint16_t>((word >> 1) & kLow);
    const auto low = static_cast<uint16_t>(word & kLow);
    black = high & low;
    dark = high & static_cast<uint16_t>(~low);
    light = low & static_cast<uint16_t>(~high);
  }
};

// The grey dots of dot mode 1 for the band at x0, as masks of the low bits of the columns: dark grey
// where x%2 == y%2, light grey (unless flag 2 prints it white) where x%3 == 0 and y%3 == 0. Both repeat
// every six rows.
class GreyDots {
 public:
  // `light_white`: flag 2, light grey prints as white.
  GreyDots(long x0, long height, bool light_white) : phase_((height - 1) % 6) {
    const bool light_prints = !light_white;
    for (long c = 0; c < kColumns; ++c) {
      const long x = x0 + c;
      const auto bit = static_cast<uint16_t>(1u << (14 - 2 * c));
      for (long y = 0; y < 6; ++y) {
        if (((x % 2) + 2) % 2 == y % 2) dark_[static_cast<size_t>(y)] |= bit;
        if (light_prints && ((x % 3) + 3) % 3 == 0 && y % 3 == 0) light_[static_cast<size_t>(y)] |= bit;
      }
    }
  }

  // The dots of the next row, from the bottom row up.
  uint16_t next(const Levels& l) {
    const auto at = static_cast<size_t>(phase_);
    phase_ = phase_ == 0 ? 5 : phase_ - 1;
    return static_cast<uint16_t>((l.dark & dark_[at]) | (l.light & light_[at]));
  }

 private:
  std::array<uint16_t, 6> dark_{};   // by y % 6
  std::array<uint16_t, 6> light_{};  // by y % 6
  long phase_;                       // y % 6 of the next row
};

// The code of a pixel in dot mode 2: light grey printed as white is 00.
inline uint16_t grey_codes(uint16_t word, bool light_white) {
  return light_white ? static_cast<uint16_t>(word & ~Levels(word).light) : word;
}

// The low bits of the eight columns as one bit each, column 0 in bit 7.
inline unsigned gather_low_bits(uint16_t mask) {
  unsigned m = mask;
  m = (m | m >> 1) & 0x3333u;
  m = (m | m >> 2) & 0x0F0Fu;
  m = (m | m >> 4) & 0x00FFu;
  return m;
}

// A byte of four 2-bit codes (column 0 in its top bits) spread over the top bits of four bytes: column c
// of the byte to bits 31 - 8c and 30 - 8c.
constexpr std::array<uint32_t, 256> kSpread = [] {
  std::array<uint32_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned c = 0; c < 4; ++c) t[b] |= ((b >> (6 - 2 * c)) & 3u) << (30 - 8 * c);
  }
  return t;
}();

// The raster lines of the eight columns of a band from their code words (one per row, bottom row first):
// lines[c] gets the codes of column c, `per_byte` pixels a byte, the first in the highest of the `dots`
// bits.
void pack_lines(const std::vector<uint16_t>& codes, int dots, std::array<std::vector<uint8_t>, 8>& lines) {
  const long per_byte = dots / 2;
  const long count = static_cast<long>(codes.size());
  const long bytes = (count + per_byte - 1) / per_byte;
  for (auto& line : lines) line.resize(static_cast<size_t>(bytes));
  if (dots == 8) {
    // Four rows at a time: each row's code word, spread, lands in the next two bits of each column's byte.
    std::array<uint8_t*, 8> out{};
    for (size_t c = 0; c < out.size(); ++c) out[c] = lines[c].data();
    const uint16_t* word = codes.data();
    std::array<uint16_t, 4> tail{};  // the last rows, and zeros after them
    for (long j = 0; j < bytes; ++j, word += 4) {
      if (4 * j + 4 > count) {
        std::copy(word, codes.data() + count, tail.begin());
        word = tail.data();
      }
      const uint32_t left = kSpread[word[0] >> 8] | kSpread[word[1] >> 8] >> 2 | kSpread[word[2] >> 8] >> 4 |
                            kSpread[word[3] >> 8] >> 6;  // columns 0 to 3
      const uint32_t right = kSpread[word[0] & 0xFF] | kSpread[word[1] & 0xFF] >> 2 |
                             kSpread[word[2] & 0xFF] >> 4 | kSpread[word[3] & 0xFF] >> 6;  // 4 to 7
      const auto at = static_cast<size_t>(j);
      for (size_t c = 0; c < 4; ++c) {
        out[c][at] = static_cast<uint8_t>(left >> (24 - 8 * c));
        out[c + 4][at] = static_cast<uint8_t>(right >> (24 - 8 * c));
      }
    }
    return;
  }
  for (size_t c = 0; c < lines.size(); ++c) {
    uint8_t* out = lines[c].data();
    const auto shift = static_cast<unsigned>(14 - 2 * c);
    unsigned a = 0;
    long used = 0;  // pixels in the current byte
    for (uint16_t word : codes) {
      a = a << 2 | ((unsigned{word} >> shift) & 3u);
      if (++used == per_byte) {
        *out++ = static_cast<uint8_t>(a << (dots - 2 * used));
        a = 0;
        used = 0;
      }
    }
    if (used > 0) *out = static_cast<uint8_t>(a << (dots - 2 * used));
  }
}

// The dot mode and the dots per byte of the definition, or false (with a message) when no pixel fits a
// graphics byte: only dot modes 1 and 2 exist, a column band needs a column per byte and a raster line
// two dots per pixel.
bool graphics_shape(PrintJob& job, bool raster_lines, int& dot_mode, int& dots) {
  dot_mode = printer_param(job, 9);
  dots = printer_param(job, 0);
  const int least = raster_lines ? 2 : dot_mode;
  if ((dot_mode == 1 || dot_mode == 2) && dots >= least && dots <= 8) return true;
  job.err << (raster_lines ? "print_raster_lines" : "print_column_bands")
          << " : no pixel fits a graphics byte\n";
  return false;
}

int send_line(PrintJob& job, const std::vector<uint8_t>& line) {
  if (PrinterSendGraphics(job, line) != static_cast<long>(line.size())) return -1;
  return PrinterSendCommand(job, 8);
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

// The job's coding of every byte value, made again when the definition has changed since it was made.
const LineCoding& line_coding(PrintJob& job) {
  LineCoding& coding = job.coding;
  const int dots = printer_param(job, 0) < 0 ? 0 : printer_param(job, 0) > 8 ? 8 : printer_param(job, 0);
  const std::array<int, 7> key = {dots,
                                  printer_flag(job, 0) ? 1 : 0,
                                  printer_flag(job, 3) ? 1 : 0,
                                  printer_param(job, 10),
                                  printer_param(job, 3) & 0xFF,
                                  printer_param(job, 1) & 0xFF,
                                  printer_param(job, 2) & 0xFF};
  if (key == coding.key) return coding;
  coding.key = key;
  const unsigned dot_mask = 0xFFu >> (8 - dots);
  const bool reverse = key[1] != 0 && dots != 1;
  const bool invert = key[2] != 0;
  const int code = key[3];
  const char* hex = code == 2 ? kHexUpper : kHexLower;
  const auto spread = static_cast<unsigned>(key[4]);
  const auto clear = static_cast<unsigned>(key[5]);
  const auto set = static_cast<unsigned>(key[6]);
  const bool spreads = (spread & (spread + 1)) != 0;
  // The steps after the coding, on each coded byte.
  const auto finish = [&](uint8_t byte) {
    if (spreads) byte = spread_bits(byte, dots, spread);
    if (clear != 0) byte = static_cast<uint8_t>(byte & ~clear);
    if (set != 0) byte = static_cast<uint8_t>(byte | set);
    return byte;
  };
  coding.width = code == 0 ? 1 : 2;
  coding.identity = code == 0;
  for (unsigned value = 0; value < 256; ++value) {
    auto byte = static_cast<uint8_t>(value);
    if (reverse) byte = reverse_bits(byte, dots);
    if (invert) byte = static_cast<uint8_t>(byte ^ dot_mask);
    if (code == 0) {
      coding.coded[value] = {finish(byte), 0};
      coding.identity = coding.identity && coding.coded[value][0] == value;
    } else {
      coding.coded[value] = {finish(static_cast<uint8_t>(hex[byte >> 4])),
                             finish(static_cast<uint8_t>(hex[byte & 0x0F]))};
    }
  }
  return coding;
}

}  // namespace

int PrinterSetGeometry(PrintJob& job, long dots, long lines, long bytes) {
  if (PrinterSetParam(job, 6, dots) != 0 || PrinterSetParam(job, 7, lines) != 0 ||
      PrinterSetParam(job, 8, bytes) != 0) {
    job.err << "PrinterSetGeometry : image too large\n";
    return -1;
  }
  return 0;
}

// Column bands: a band of n = dots per byte / dot mode columns per graphics line, one entry per raster
// row from the bottom up, the band's first column in the highest dot bits:
//   dot mode 1: two bytes A, B per row, one bit per column; black sets the column's bit in both, a grey
//               dot in B only (every pixel is two dots along the line, one pin high)
//   dot mode 2: one byte per row, two bits per column holding the pixel's code (two pins high)
int print_column_bands(PrintJob& job, const kvfile::Image& image) {
  int dot_mode = 0;
  int dots = 0;
  if (!graphics_shape(job, false, dot_mode, dots)) return -1;
  const Page page(image);
  const long height = image.height;
  const long band = dots / dot_mode;
  const long width = image.width + page.extra();
  if (dot_mode == 1 ? PrinterSetGeometry(job, 2 * height, 2 * width, 2 * height) != 0
                    : PrinterSetGeometry(job, height, width, height) != 0) {
    return -1;
  }

  const bool light_white = printer_flag(job, 2);
  const auto band_codes = static_cast<uint16_t>(0xFFFFu << (16 - 2 * band));  // dot mode 2: the n columns
  const auto h = static_cast<size_t>(height);
  std::vector<uint16_t> words;
  std::vector<uint8_t> line;
  for (long tile = page.first(); tile <= page.last(); tile += kTileBands * band) {
    const long count = std::min(kTileBands, (page.last() - tile) / band + 1);
    page.read_bands(tile, band, count, words);
    for (long g = 0; g < count; ++g) {
      const long x0 = tile + g * band;
      const std::span<const uint16_t> band_words(words.data() + static_cast<size_t>(g) * h, h);
      line.resize(dot_mode == 1 ? 2 * h : h);
      uint8_t* out = line.data();
      if (dot_mode == 1) {
        GreyDots grey(x0, height, light_white);
        const int drop = 8 - dots;  // the columns of the word after the band's n
        for (uint16_t word : band_words) {
          const Levels l(word);
          const uint16_t dotted = l.black | grey.next(l);
          *out++ = static_cast<uint8_t>(gather_low_bits(l.black) >> drop);
          *out++ = static_cast<uint8_t>(gather_low_bits(dotted) >> drop);
        }
      } else {
        for (uint16_t word : band_words) {
          *out++ = static_cast<uint8_t>((grey_codes(word, light_white) & band_codes) >> (16 - dots));
        }
      }
      if (send_line(job, line) != 0) return -1;
    }
  }
  return 0;
}

// Raster lines: one or two graphics lines per raster column, two dot bits per pixel, the rows from the
// bottom up, a byte holding dots / 2 pixels with the first in its highest dot bits:
//   dot mode 1: black gives 11 in both lines, a grey dot 01 in the first line only (every pixel is two
//               dots along the line and two lines high)
//   dot mode 2: the pixel's code in one line
int print_raster_lines(PrintJob& job, const kvfile::Image& image) {
  int dot_mode = 0;
  int dots = 0;
  if (!graphics_shape(job, true, dot_mode, dots)) return -1;
  const Page page(image);
  const long height = image.height;
  const long per_byte = dots / 2;
  const long bytes = (height + per_byte - 1) / per_byte;
  const long width = image.width + page.extra();
  if (dot_mode == 1 ? PrinterSetGeometry(job, 2 * height, 2 * width, bytes) != 0
                    : PrinterSetGeometry(job, height, width, bytes) != 0) {
    return -1;
  }

  const bool light_white = printer_flag(job, 2);
  const auto h = static_cast<size_t>(height);
  std::vector<uint16_t> words;
  std::vector<uint16_t> first_codes(h);
  std::vector<uint16_t> second_codes(h);
  std::array<std::vector<uint8_t>, 8> first;
  std::array<std::vector<uint8_t>, 8> second;
  for (long tile = page.first(); tile <= page.last(); tile += kTileBands * kColumns) {
    const long count = std::min(kTileBands, (page.last() - tile) / kColumns + 1);
    page.read_bands(tile, kColumns, count, words);
    for (long g = 0; g < count; ++g) {
      const long x0 = tile + g * kColumns;
      const uint16_t* band_words = words.data() + static_cast<size_t>(g) * h;
      if (dot_mode == 1) {
        GreyDots grey(x0, height, light_white);
        for (size_t k = 0; k < h; ++k) {
          const Levels l(band_words[k]);
          const auto black = static_cast<uint16_t>(l.black * 3);
          first_codes[k] = static_cast<uint16_t>(black | grey.next(l));
          second_codes[k] = black;
        }
        pack_lines(second_codes, dots, second);
      } else {
        for (size_t k = 0; k < h; ++k) first_codes[k] = grey_codes(band_words[k], light_white);
      }
      pack_lines(first_codes, dots, first);
      for (long c = 0; c < kColumns && x0 + c <= page.last(); ++c) {
        if (send_line(job, first[static_cast<size_t>(c)]) != 0) return -1;
        if (dot_mode == 1 && send_line(job, second[static_cast<size_t>(c)]) != 0) return -1;
      }
    }
  }
  return 0;
}

long PrinterSendGraphics(PrintJob& job, std::span<const uint8_t> bytes) {
  const long padded = PrinterPadLine(job, bytes, job.pad);
  if (padded < 0) return -1;
  if (PrinterSetMode(job, PrinterMode::kGraphics) != 0) return -1;
  if (PrinterSendCommand(job, 6) != 0) return -1;
  const long coded = PrinterEncodeLine(job, job.pad, job.code);
  if (PrinterWrite(job, job.code) != coded) {
    job.err << "PrinterSendGraphics : PrinterWrite\n";
    return -1;
  }
  if (PrinterSendCommand(job, 7) != 0) return -1;
  return static_cast<long>(bytes.size());
}

long PrinterPadLine(PrintJob& job, std::span<const uint8_t> bytes, std::vector<uint8_t>& buffer) {
  buffer.assign(bytes.begin(), bytes.end());
  const long multiple = printer_param(job, 11);
  const long per_byte = printer_param(job, 0) / (printer_param(job, 9) == 2 ? 2 : 1);  // dots per byte
  if (multiple <= 1 || per_byte < 1) return static_cast<long>(buffer.size());
  const long dots = per_byte * static_cast<long>(bytes.size());
  if (dots % multiple == 0) return static_cast<long>(buffer.size());

  const long extra = (multiple - dots % multiple + per_byte - 1) / per_byte;
  buffer.resize(buffer.size() + static_cast<size_t>(extra), 0);
  const long count = static_cast<long>(buffer.size());
  if (PrinterSetParam(job, 8, count) != 0 || PrinterSetParam(job, 6, per_byte * count) != 0) {
    job.err << "PrinterPadLine : line too long\n";
    return -1;
  }
  return count;
}

// In this order, each over the whole line: reverse (flag 0, unless a byte has 1 dot), invert (flag 3),
// code (parameter 10), then on the coded bytes: spread (parameter 3 when it is not 2^k - 1), clear
// (parameter 1), set (parameter 2). Each byte value's result comes from a table of all 256.
long PrinterEncodeLine(PrintJob& job, std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  const LineCoding& coding = line_coding(job);
  if (coding.identity) {
    out.assign(bytes.begin(), bytes.end());
    return static_cast<long>(out.size());
  }
  out.resize(bytes.size() * static_cast<size_t>(coding.width));
  uint8_t* to = out.data();
  if (coding.width == 1) {
    for (uint8_t byte : bytes) *to++ = coding.coded[byte][0];
  } else {
    for (uint8_t byte : bytes) {
      std::memcpy(to, coding.coded[byte].data(), 2);
      to += 2;
    }
  }
  return static_cast<long>(out.size());
}

}  // namespace kvfile

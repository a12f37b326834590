// A PNG encoder of our own, with no library under it: the Windows build writes PNG with it, where the Linux
// build loads libpng (a DLL would have to ship with the programs). Its file holds the chunks that
// write_png's holds, the same image in them; only the image data's compressed bytes differ.
//
//   chunk  contents
//   IHDR   width, height, bit depth B (1, 2, 4 or 8: the smallest that holds the output depth D), colour
//          type 3 (indexed), compression 0, filter 0, interlace 0
//   PLTE   colour map entries 0 to 2^D - 1 as red, green, blue
//   IDAT   a zlib stream (RFC 1950) of the rows, top first, each a filter byte 0 and the pixels B bits
//          each, most significant bits first; the stream cut into chunks of 64 KiB
//   IEND
//
// Each chunk ends in the CRC-32 of its type and data; the zlib stream in the Adler-32 of the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvfile/raster/conversion.h"

namespace kvfile::platform {

// Deflate (RFC 1951) as one block of the fixed Huffman codes: each byte a literal, or a match of 3 to 258
// bytes with the last earlier place in the 32 KiB window that began with the same three bytes (the
// greedy choice). Takes its input a piece at a time and holds no more of it than the window and one match.
class Deflater {
 public:
  Deflater();
  // The input's next bytes; compressed bytes come out as far as the input allows.
  void add(const uint8_t* bytes, size_t count);
  // The end of the input: the rest compressed, the end of the block, the last byte completed with zero bits.
  void finish();
  // The compressed bytes so far, which the caller takes and clears.
  std::vector<uint8_t>& output() { return out_; }

 private:
  void compress(uint64_t end);  // codes the input up to the absolute position `end`
  void put_bits(uint32_t value, int count);
  void put_code(uint32_t code, int length);  // a Huffman code, its most significant bit first
  void put_symbol(unsigned symbol);          // a literal/length symbol, 0 to 285
  void put_match(unsigned length, unsigned distance);
  unsigned hash(size_t at) const;

  static constexpr unsigned kWindow = 32768, kMaxMatch = 258, kHashBits = 15;
  std::vector<uint8_t> window_;  // the input from position base_ on
  uint64_t base_ = 0;            // the absolute position of window_[0]
  uint64_t coded_ = 0;           // the input up to here has been coded
  std::vector<uint64_t> head_;   // by hash of three bytes: the last position + 1 that began with them, or 0
  uint64_t bits_ = 0;            // bits not yet a whole byte, the first in the lowest place
  int bit_count_ = 0;
  std::vector<uint8_t> out_;
};

uint32_t crc32(uint32_t crc, const uint8_t* bytes, size_t count);
uint32_t adler32(uint32_t adler, const uint8_t* bytes, size_t count);

// The PNG file of the output image in the colours, to `out`.
void encode_png(const kvfile::OutputImage& image, const kvfile::ColourMap& colours, kvfile::ByteSink& out);

}  // namespace kvfile::platform

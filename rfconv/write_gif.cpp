// GIF 87a: one image, a global colour table, no extensions, not interlaced. All 16-bit fields are
// little-endian. D is the output depth, 1 to 4.
//
//   bytes   field
//   6       "GIF87a"
//   2, 2    logical screen width, height: the output width and height
//   1       0x90 + (D - 1): global colour table present, colour resolution field 1, table size field D - 1
//   1, 1    background colour index 0, pixel aspect ratio 0
//   3 x 2^D global colour table: colour map entries 0 to 2^D - 1 as red, green, blue
//   1       image separator 0x2C
//   2 x 4   image left 0, top 0, width, height
//   1       0: no local colour table, not interlaced
//   1       LZW minimum code size: max(D, 2)
//   ...     the LZW code stream in sub-blocks of a count byte and at most 255 data bytes
//   1, 1    block terminator 0x00, trailer 0x3B
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "rfconv/conversion.h"

namespace rfconv {

namespace {

constexpr long kMaxSide = 65535;  // the 16-bit screen and image size fields

// Packs codes into bytes least significant bit first, and the bytes into sub-blocks.
class CodeSink {
 public:
  explicit CodeSink(ByteSink& out) : out_(out) {}

  // The code joins the bits not yet written, above them. Whole bytes leave while more than 8 bits wait,
  // so a full byte may stay until the next code or the final flush.
  void put_code(unsigned code, int width) {
    bits_ |= uint32_t{code} << count_;
    count_ += width;
    while (count_ > 8) {
      put_byte(bits_ & 0xFF);
      bits_ >>= 8;
      count_ -= 8;
    }
  }

  // The last bits, padded with zero bits to a byte, then the partly filled sub-block (an empty one writes
  // nothing, so no empty sub-block comes before the terminator).
  void flush() {
    while (count_ > 0) {
      put_byte(bits_ & 0xFF);
      bits_ >>= 8;
      count_ = std::max(count_ - 8, 0);
    }
    write_block();
  }

 private:
  void put_byte(uint32_t byte) {
    if (block_size_ == 255) write_block();
    block_[block_size_++] = static_cast<uint8_t>(byte);
  }
  void write_block() {
    if (block_size_ == 0) return;
    out_.put(block_size_);
    out_.write(block_, block_size_);
    block_size_ = 0;
  }

  ByteSink& out_;
  uint32_t bits_ = 0;  // the oldest bits in the lowest places
  int count_ = 0;      // valid bits in bits_
  uint8_t block_[255] = {};
  unsigned block_size_ = 0;
};

// GIF's variable-length LZW. A string is known by its code; the string of code p followed by pixel v has
// its code at table[p x 2^root + v], 0 meaning not yet entered (0 never names a new string). Codes stay
// below 2^(13 - root), so the index stays below 8192.
class LzwEncoder {
 public:
  LzwEncoder(int root, CodeSink& sink)
      : root_(root), clear_(1u << root), end_(clear_ + 1), sink_(sink), table_(kTableSize) {}

  void start() {
    width_ = root_ + 1;
    reset();
  }

  void add(unsigned v) {
    if (prefix_ < 0) {  // the first pixel of the image
      prefix_ = static_cast<int>(v);
      return;
    }
    const size_t index = static_cast<size_t>(prefix_) << root_ | v;
    if (table_[index] != 0) {  // the string goes on
      prefix_ = table_[index];
      return;
    }
    sink_.put_code(static_cast<unsigned>(prefix_), width_);
    prefix_ = static_cast<int>(v);
    if (next_ >= 1u << width_) {   // the next code does not fit the width
      ++width_;                    // so codes grow by a bit,
      if (width_ >= 14 - root_) {  // up to 13 - root bits: then the table is full,
        reset();                   // and starts again without entering the string
        return;
      }
    }
    table_[index] = static_cast<uint16_t>(next_++);  // the new string gets the next code
  }

  void finish() {
    if (prefix_ >= 0) sink_.put_code(static_cast<unsigned>(prefix_), width_);
    sink_.put_code(end_, width_);
    sink_.flush();
  }

 private:
  static constexpr size_t kTableSize = 16384;

  // The clear code goes out at the width reached (after a full table, the width a decoder has grown to);
  // the prefix stays as it is.
  void reset() {
    std::fill(table_.begin(), table_.end(), uint16_t{0});
    sink_.put_code(clear_, width_);
    width_ = root_ + 1;
    next_ = clear_ + 2;
  }

  const int root_;
  const unsigned clear_, end_;
  CodeSink& sink_;
  std::vector<uint16_t> table_;
  int width_ = 0;      // bits per code now
  unsigned next_ = 0;  // the code of the next new string
  int prefix_ = -1;    // the code of the string matched so far; -1 before the first pixel
};

}  // namespace

bool gif_fits(const OutputImage& image) {
  return image.width() <= kMaxSide && image.height() <= kMaxSide;
}

void write_gif(const OutputImage& image, const ColourMap& colours, ByteSink& out, std::ostream& err) {
  const int depth = image.output_depth();
  if (depth > 4) fatal(false, "The GIF image requires more than 16 colors");
  char line[128];
  std::snprintf(line, sizeof line, "Output: GIF Version 87a, Width = %d, Height = %d, Depth = %d\n",
                static_cast<int>(image.width()), static_cast<int>(image.height()), depth);
  err << line;

  const auto width = static_cast<unsigned long>(image.width());
  const auto height = static_cast<unsigned long>(image.height());
  const int root = std::max(depth, 2);
  for (char c : {'G', 'I', 'F', '8', '7', 'a'}) out.put(static_cast<unsigned>(c));
  out.put_le16(width);
  out.put_le16(height);
  out.put(0x90u + static_cast<unsigned>(depth - 1));
  out.put(0);  // background colour index
  out.put(0);  // pixel aspect ratio
  for (size_t i = 0; i < size_t{1} << depth; ++i) {
    out.put(colours[i].red);
    out.put(colours[i].green);
    out.put(colours[i].blue);
  }
  out.put(0x2C);
  out.put_le16(0);
  out.put_le16(0);
  out.put_le16(width);
  out.put_le16(height);
  out.put(0);
  out.put(static_cast<unsigned>(root));

  CodeSink sink(out);
  LzwEncoder lzw(root, sink);
  lzw.start();
  for (long y = 0; y < image.height(); ++y) image.for_each_pixel(y, [&lzw](unsigned v) { lzw.add(v); });
  lzw.finish();
  out.put(0x00);
  out.put(0x3B);
}

}  // namespace rfconv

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
#include <cstring>
#include <ostream>
#include <vector>

#include "kvfile/error.h"
#include "kvfile/raster/conversion.h"

namespace kvfile {

namespace {

constexpr long kMaxSide = 65535;  // the 16-bit screen and image size fields

// GIF's variable-length LZW over the rows of output values, one byte each. A string is known by its code;
// the string of code p followed by pixel v has its code (times 2^(root + 1)) at table[p x 2^root + v], 0
// meaning not yet entered (0 never names a new string). Codes stay below 2^(13 - root), so the index stays
// below 8192 and the entries below 16384.
//
// Through a run of one value v the strings are v alone repeated, the longest of them the one the table
// learnt last; so the encoder keeps, for each value, the codes of v repeated 1, 2, ... times that the table
// holds, and takes a new string that begins a run as far as the run and the table allow at once, where
// following it would take a load per pixel. (A screen dump is mostly such runs.)
//
// The codes are packed least significant bit first into a run of bytes, which leaves in sub-blocks of a
// count byte and 255 data bytes; the last sub-block holds what is left (an empty one is not written, so no
// empty sub-block comes before the terminator).
class LzwEncoder {
 public:
  LzwEncoder(int root, ByteSink& out)
      : root_(root),
        clear_(1u << root),
        end_(clear_ + 1),
        out_(out),
        table_(kTableSize),
        runs_(kTableSize),
        longest_(clear_),
        bytes_(kBytes) {}

  void start() {
    width_ = root_ + 1;
    reset();
  }

  void add_row(const uint8_t* pixels, size_t n) {
    size_t i = 0;
    if (prefix_ < 0) {  // the first pixel of the image
      if (n == 0) return;
      prefix_ = pixels[0];
      i = 1;
    }
    // The state in locals, so that the loop keeps it in registers. The table holds each code as the
    // byte offset of its row (code x 2^root entries of 2 bytes), so that following a string is one load
    // per pixel from the pixel's column at the offset the last load gave.
    uint16_t* const table = table_.data();
    const auto* const columns = reinterpret_cast<const uint8_t*>(table);
    const int root = root_;
    const int row_shift = root + 1;
    const int widest = 13 - root;
    unsigned at = static_cast<unsigned>(prefix_) << row_shift;  // the prefix's row of the table
    unsigned next = next_;
    int width = width_;
    // runs[v x runs_per_value + k]: the row of v repeated k times, for k from 1 to longest[v].
    uint16_t* const runs = runs_.data();
    unsigned* const longest = longest_.data();
    const size_t runs_per_value = kTableSize >> root;
    size_t run_end = 0;  // the end of the last run measured: from where it was measured on, all one value
    while (i < n) {
      // The string goes on as long as the table knows it.
      unsigned entry;
      for (;;) {
        uint16_t e;
        std::memcpy(&e, columns + 2 * size_t{pixels[i]} + at, 2);
        entry = e;
        if (entry == 0) break;
        at = entry;
        if (++i == n) break;
      }
      if (i == n) break;
      const unsigned v = pixels[i++];
      const unsigned string = at;
      put_code(string >> row_shift, width);
      at = v << row_shift;
      if (next >= 1u << width) {  // the next code does not fit the width
        ++width;                  // so codes grow by a bit,
        if (width > widest) {     // up to 13 - root bits: then the table is full,
          width_ = width;         // and starts again without entering the string
          reset();
          width = width_;
          next = next_;
          continue;
        }
      }
      const auto row = static_cast<uint16_t>(next++ << row_shift);  // the new string gets the next code
      table[(string >> 1) | v] = row;
      uint16_t* const of_v = runs + v * runs_per_value;
      if (string == of_v[longest[v]]) of_v[++longest[v]] = row;  // v repeated once more
      // The string now is v alone: where v comes again, as many more of them as the run has and the
      // table knows.
      if (i < n && pixels[i] == v) {
        if (i >= run_end) run_end = end_of_run(pixels, i, n);
        const size_t k = std::min(run_end - i + 1, size_t{longest[v]});
        at = of_v[k];
        i += k - 1;
      }
    }
    prefix_ = static_cast<int>(at >> row_shift);
    next_ = next;
    width_ = width;
  }

  void finish() {
    if (prefix_ >= 0) put_code(static_cast<unsigned>(prefix_), width_);
    put_code(end_, width_);
    while (count_ > 0) {  // the last bits, padded with zero bits to a byte
      bytes_[n_++] = static_cast<uint8_t>(bits_);
      bits_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    write_blocks(true);
  }

 private:
  static constexpr size_t kTableSize = 8192;
  static constexpr size_t kBytes = 255 * 64;  // bytes of codes gathered before they leave

  // The end of the run of pixels equal to pixels[from], from < n: the first place after it that holds
  // another value, or n.
  static size_t end_of_run(const uint8_t* pixels, size_t from, size_t n) {
    const uint8_t v = pixels[from];
    const uint64_t eight = 0x0101010101010101u * v;
    size_t at = from + 1;
    for (uint64_t w; at + 8 <= n && (std::memcpy(&w, pixels + at, 8), w == eight);) at += 8;
    while (at < n && pixels[at] == v) ++at;
    return at;
  }

  // The code joins the bits not yet written, above them; whole bytes go out four at a time.
  void put_code(unsigned code, int width) {
    bits_ |= uint64_t{code} << count_;
    count_ += width;
    if (count_ >= 32) {
      uint8_t* to = &bytes_[n_];
      to[0] = static_cast<uint8_t>(bits_);
      to[1] = static_cast<uint8_t>(bits_ >> 8);
      to[2] = static_cast<uint8_t>(bits_ >> 16);
      to[3] = static_cast<uint8_t>(bits_ >> 24);
      n_ += 4;
      bits_ >>= 32;
      count_ -= 32;
      if (n_ > kBytes - 4) write_blocks(false);
    }
  }

  // Writes the gathered bytes as full sub-blocks, and with `all` the partly filled last one too; the rest
  // moves to the front.
  void write_blocks(bool all) {
    size_t at = 0;
    for (; n_ - at >= 255; at += 255) {
      out_.put(255);
      out_.write(&bytes_[at], 255);
    }
    if (all && n_ > at) {
      out_.put(static_cast<unsigned>(n_ - at));
      out_.write(&bytes_[at], n_ - at);
      at = n_;
    }
    std::copy(bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(n_), bytes_.begin());
    n_ -= at;
  }

  // The clear code goes out at the width reached (after a full table, the width a decoder has grown to);
  // the prefix stays as it is.
  void reset() {
    std::fill(table_.begin(), table_.end(), uint16_t{0});
    const size_t runs_per_value = kTableSize >> root_;
    for (unsigned v = 0; v < clear_; ++v) {
      runs_[v * runs_per_value + 1] = static_cast<uint16_t>(v << (root_ + 1));
      longest_[v] = 1;
    }
    put_code(clear_, width_);
    width_ = root_ + 1;
    next_ = clear_ + 2;
  }

  const int root_;
  const unsigned clear_, end_;
  ByteSink& out_;
  std::vector<uint16_t> table_;
  std::vector<uint16_t> runs_;     // the rows of each value repeated, kTableSize >> root of them a value
  std::vector<unsigned> longest_;  // the most times each value repeated that the table holds
  int width_ = 0;                  // bits per code now
  unsigned next_ = 0;              // the code of the next new string
  int prefix_ = -1;                // the code of the string matched so far; -1 before the first pixel
  uint64_t bits_ = 0;              // the oldest bits in the lowest places
  int count_ = 0;                  // valid bits in bits_
  std::vector<uint8_t> bytes_;     // packed codes not yet written
  size_t n_ = 0;
};

}  // namespace

void gif_check(const OutputImage& image) {
  if (image.width() > kMaxSide || image.height() > kMaxSide) throw kvfile::Error{kTooLarge};
  if (image.output_depth() > 4) throw kvfile::Error{"The GIF image requires more than 16 colors"};
}

void write_gif(const OutputImage& image, const Conversion& conv, ByteSink& out, std::ostream& err) {
  const ColourMap& colours = conv.colour_map;
  const int depth = image.output_depth();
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

  LzwEncoder lzw(root, out);
  lzw.start();
  OutputRows rows(image, 8, image.width());
  for (long y = 0; y < image.height(); ++y) lzw.add_row(rows.row(y), rows.size());
  lzw.finish();
  out.put(0x00);
  out.put(0x3B);
}

}  // namespace kvfile

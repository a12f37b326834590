/*
 * Writes an indexed image as a complete PNG file, with its own compression and checksums.
 * encode_png sends the signature, header and palette, then passes each row with its filter byte
 * through a Deflater and an Adler-32 sum. The Deflater replaces repeated bytes by references to
 * earlier ones and collects whole bytes in a buffer, which encode_png empties after each row and
 * cuts into IDAT chunks. The deflated data is a single block, so finish must come once, after the
 * last add and before the checksum is appended.
 */
#include "kvfile/platform/png_encoder.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kvfile::platform {

namespace {

// The length symbols 257 to 285: the shortest length each stands for and the extra bits after it.
constexpr unsigned kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The distance codes 0 to 29, the same.
constexpr unsigned kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The index of the last entry of the table not above the value.
template <size_t N>
size_t code_of(const unsigned (&base)[N], unsigned value) {
  // The value must not be below the first entry, or the subtraction wraps. Length 12 lies between
  // the bases 11 and 13, so the result is 8: symbol 265 with one extra bit holding 1.
  return static_cast<size_t>(std::upper_bound(std::begin(base), std::end(base), value) - std::begin(base)) -
         1;
}

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void put_be32(uint8_t* to, uint32_t v) {
  to[0] = static_cast<uint8_t>(v >> 24);
  to[1] = static_cast<uint8_t>(v >> 16);
  to[2] = static_cast<uint8_t>(v >> 8);
  to[3] = static_cast<uint8_t>(v);
}

// A chunk: its length, type, data and the CRC-32 of the type and data.
void put_chunk(kvfile::ByteSink& out, const char (&type)[5], const uint8_t* data, size_t count) {
  const uint8_t type_bytes[4] = {static_cast<uint8_t>(type[0]), static_cast<uint8_t>(type[1]),
                                 static_cast<uint8_t>(type[2]), static_cast<uint8_t>(type[3])};
  out.put_be32(static_cast<unsigned long>(count));
  out.write(type_bytes, 4);
  out.write(data, count);
  // The first call's result seeds the second, giving one CRC over type and data; the length field
  // is not part of it.
  out.put_be32(crc32(crc32(0, type_bytes, 4), data, count));
}

}  // namespace

uint32_t crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  // Undoes the inversion made on return, so a run can continue from an earlier result; a new one
  // starts from 0.
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  constexpr uint32_t kBase = 65521;
  constexpr size_t kRun = 5552;  // the most bytes before the sums could pass 2^32
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (count > 0) {
    const size_t run = std::min(count, kRun);
    for (size_t i = 0; i < run; ++i) {
      a += bytes[i];
      b += a;
    }
    // Reducing once per run instead of once per byte is enough, because kRun keeps both sums
    // within 32 bits until here.
    a %= kBase;
    b %= kBase;
    bytes += run;
    count -= run;
  }
  return b << 16 | a;
}

Deflater::Deflater() : head_(size_t{1} << kHashBits, 0) {
  put_bits(1, 1);  // BFINAL: the one block is the last
  put_bits(1, 2);  // BTYPE 01: the fixed Huffman codes
}

void Deflater::add(const uint8_t* bytes, size_t count) {
  window_.insert(window_.end(), bytes, bytes + count);
  const uint64_t end = base_ + window_.size();
  if (end > kMaxMatch) compress(end - kMaxMatch);  // a whole match's bytes after the last one coded
  // Trimming only after more than two windows makes the costly erase rare. With 70000 coded bytes
  // held, 37232 go and 32768 stay, enough for the longest distance allowed. head_ keeps absolute
  // positions, so it needs no change.
  if (coded_ - base_ > 2 * kWindow) {
    const auto drop = static_cast<size_t>(coded_ - kWindow - base_);
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += drop;
  }
}

void Deflater::finish() {
  compress(base_ + window_.size());
  put_symbol(256);  // the end of the block
  // The output must end on a byte boundary, since encode_png appends the Adler-32 directly behind
  // it.
  if (bit_count_ > 0) put_bits(0, 8 - bit_count_);
}

// Reads three bytes, so the caller must have that many from `at` on. The product wraps at 32 bits
// and its top 15 bits index head_; different bytes may share a value, which compress settles by
// comparing them.
unsigned Deflater::hash(size_t at) const {
  const uint32_t three = uint32_t{window_[at]} << 16 | uint32_t{window_[at + 1]} << 8 | window_[at + 2];
  return (three * 2654435761u) >> (32 - kHashBits);
}

void Deflater::compress(uint64_t end) {
  const uint64_t total = base_ + window_.size();
  while (coded_ < end) {
    const auto at = static_cast<size_t>(coded_ - base_);
    const uint64_t left = total - coded_;
    unsigned length = 0, distance = 0;
    if (left >= 3) {
      const unsigned h = hash(at);
      // The old entry is read before this position replaces it, or the place would match itself at
      // distance 0.
      const uint64_t earlier = head_[h];
      head_[h] = coded_ + 1;
      // This test also keeps `from` inside window_, as add never drops the last kWindow coded
      // bytes.
      if (earlier != 0 && coded_ - (earlier - 1) <= kWindow) {
        const auto from = static_cast<size_t>(earlier - 1 - base_);
        // A match may run on into the bytes it is coding. For 300 equal bytes the first is a
        // literal, then come matches of 258 and 41 bytes, both at distance 1.
        const auto most = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, left));
        while (length < most && window_[from + length] == window_[at + length]) ++length;
        distance = static_cast<unsigned>(coded_ - (earlier - 1));
      }
    }
    if (length >= 3) {
      put_match(length, distance);
      // The places inside the match can be matched later too.
      for (uint64_t p = coded_ + 1; p < coded_ + length && p + 3 <= total; ++p)
        head_[hash(static_cast<size_t>(p - base_))] = p + 1;
      coded_ += length;
    } else {
      put_symbol(window_[at]);
      ++coded_;
    }
  }
}

// The value must have no bits set above `count`, as it is merged by OR. Up to 7 bits wait here for
// the next call.
void Deflater::put_bits(uint32_t value, int count) {
  bits_ |= uint64_t{value} << bit_count_;
  bit_count_ += count;
  while (bit_count_ >= 8) {
    out_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
    bits_ >>= 8;
    bit_count_ -= 8;
  }
}

void Deflater::put_code(uint32_t code, int length) {
  uint32_t reversed = 0;
  // Huffman codes go out highest bit first while put_bits sends the lowest first: the 5-bit code
  // 00001 is passed on as 10000. Extra bits skip this reversal.
  for (int i = 0; i < length; ++i) reversed = reversed << 1 | ((code >> i) & 1);
  put_bits(reversed, length);
}

// The fixed codes: 0-143 8 bits from 0x30, 144-255 9 bits from 0x190, 256-279 7 bits from 0, 280-287
// 8 bits from 0xC0.
void Deflater::put_symbol(unsigned symbol) {
  if (symbol < 144) return put_code(0x30 + symbol, 8);
  if (symbol < 256) return put_code(0x190 + symbol - 144, 9);
  if (symbol < 280) return put_code(symbol - 256, 7);
  put_code(0xC0 + symbol - 280, 8);
}

void Deflater::put_match(unsigned length, unsigned distance) {
  // Length 20 at distance 100 gives symbol 269 with extra value 1 in 2 bits, then distance code 13
  // with extra value 3 in 5 bits.
  const size_t l = code_of(kLengthBase, length);
  put_symbol(257 + static_cast<unsigned>(l));
  put_bits(length - kLengthBase[l], kLengthExtra[l]);
  const size_t d = code_of(kDistanceBase, distance);
  put_code(static_cast<uint32_t>(d), 5);
  put_bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

void encode_png(const kvfile::OutputImage& image, const kvfile::ColourMap& colours, kvfile::ByteSink& out) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(kSignature, sizeof kSignature);
  const int depth = image.output_depth();
  // A depth of 3 is stored in 4 bits per pixel, yet the palette below still has 8 entries.
  int bits = 1;
  while (bits < depth) bits *= 2;
  uint8_t header[13] = {};
  put_be32(header, static_cast<uint32_t>(image.width()));
  put_be32(header + 4, static_cast<uint32_t>(image.height()));
  header[8] = static_cast<uint8_t>(bits);
  header[9] = 3;  // indexed colour; compression, filter and interlace methods 0
  put_chunk(out, "IHDR", header, sizeof header);

  std::vector<uint8_t> palette;
  for (size_t i = 0; i < (size_t{1} << depth); ++i)
    palette.insert(palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
  put_chunk(out, "PLTE", palette.data(), palette.size());

  // The zlib stream: its header (deflate with a 32 KiB window, no dictionary, the check bits), the
  // deflated rows, the Adler-32 of the rows.
  constexpr size_t kChunk = size_t{1} << 16;
  std::vector<uint8_t> idat = {0x78, 0x01};
  Deflater deflater;
  // Moves the deflater's output behind the bytes still waiting and writes full chunks. Of 70000
  // bytes, 65536 go out and 4464 wait for a later call, unless `all` is set.
  auto take = [&](bool all) {
    std::vector<uint8_t>& coded = deflater.output();
    idat.insert(idat.end(), coded.begin(), coded.end());
    coded.clear();
    while (idat.size() >= kChunk || (all && !idat.empty())) {
      const size_t part = std::min(idat.size(), kChunk);
      put_chunk(out, "IDAT", idat.data(), part);
      idat.erase(idat.begin(), idat.begin() + static_cast<std::ptrdiff_t>(part));
    }
  };
  kvfile::OutputRows rows(image, bits, image.width());
  // Adler-32 starts at 1, and it covers the uncompressed bytes, filter bytes included.
  uint32_t adler = 1;
  for (long y = 0; y < image.height(); ++y) {
    const uint8_t filter = 0;
    const uint8_t* row = rows.row(y);
    deflater.add(&filter, 1);
    deflater.add(row, rows.size());
    adler = adler32(adler32(adler, &filter, 1), row, rows.size());
    take(false);
  }
  deflater.finish();
  uint8_t check[4];
  put_be32(check, adler);
  deflater.output().insert(deflater.output().end(), check, check + 4);
  take(true);
  put_chunk(out, "IEND", nullptr, 0);
}

}  // namespace kvfile::platform

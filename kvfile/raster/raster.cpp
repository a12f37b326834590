// The raster file loader, which reports the header and can turn the image a quarter turn while loading,
// and the messages of its failures.
#include "kvfile/raster/raster.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // not on Windows, which takes its pages one fault at a time
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <istream>
#include <new>
#include <ostream>
#include <string>

namespace kvfile {

void RowTable::new_block(size_t bytes) {
  Block& block = blocks_.emplace_back();
  block.bytes.reset(new uint8_t[bytes]);
  block.capacity = bytes;
#ifdef MADV_POPULATE_WRITE
  // The whole pages of the block up to the end of the expected rows, when they come to 64 KiB or more (for
  // fewer, the call costs about what it saves); where the system cannot do it (an older kernel), the pages
  // come one fault at a time.
  const size_t expected_bytes = expected_ > rows_.size() ? (expected_ - rows_.size()) * stride_ : 0;
  const size_t filled = std::min(bytes, expected_bytes);
  const auto page = uintptr_t{4096};
  const auto start = (reinterpret_cast<uintptr_t>(block.bytes.get()) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block.bytes.get()) + filled) & ~(page - 1);
  if (filled >= kFirstBlock && end > start)
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

namespace {

// Each failure, its message and whether the message names the input.
struct LoadMessage {
  Load status;
  const char* text;
  bool names_input;
  kvfile::ErrorKind kind;
};
constexpr LoadMessage kLoadMessages[] = {
    {Load::kNoRasterFile, "No KV6040/6045 raster file", true, kvfile::ErrorKind::kFailure},
    {Load::kBadDepth, "Corvina raster file should have a depth of 1 or 2", false,
     kvfile::ErrorKind::kFailure},
    {Load::kBadSize, "Bad image size", true, kvfile::ErrorKind::kFailure},
    {Load::kPrematureEof, "Premature EOF", true, kvfile::ErrorKind::kFailure},
    {Load::kNoMemory, "Not enough memory", false, kvfile::ErrorKind::kMemory},
    {Load::kReadError, "Read error", true, kvfile::ErrorKind::kRead},
};

// Reads up to n bytes; fewer at the end of the input, or none when reading fails, which leaves the stream
// bad (a file buffer throws on a failed read).
long read_bytes(std::istream& in, uint8_t* to, long n) {
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr || n <= 0) return 0;
  std::streamsize got = 0;
  try {
    got = buf->sgetn(reinterpret_cast<char*>(to), n);
  } catch (const std::ios_base::failure&) {
    in.setstate(std::ios::badbit);
    return 0;
  }
  if (got < n) in.setstate(std::ios::eofbit);
  return static_cast<long>(got);
}

// Why a read came short: the end of the input, or a failed read.
Load short_read(const std::istream& in) {
  return in.bad() ? Load::kReadError : Load::kPrematureEof;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

int be16_signed(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

// Reads the rows without turning them, straight into their places in the row table: as many rows at once
// as the table's block holds next to each other (so that a long read goes to the rows without a copy). A
// short read leaves the rows that arrived and the one that came short.
Load read_rows(std::istream& in, Image& image) {
  const auto stride = static_cast<size_t>(image.stride);
  image.rows.expect(static_cast<size_t>(image.height));
  for (long y = 0; y < image.height;) {
    image.rows.add(stride, false);
    const long batch = std::min(image.height - y, 1 + static_cast<long>(image.rows.room()));
    for (long k = 1; k < batch; ++k) image.rows.add(stride, false);
    const long want = batch * image.stride;
    uint8_t* const first = image.rows[static_cast<size_t>(y)].data();
    const long got = read_bytes(in, first, want);
    if (got < want) {
      std::fill(first + got, first + want, uint8_t{0});  // the row that came short ends in zeros
      image.rows.truncate(static_cast<size_t>(y + got / std::max(image.stride, 1L) + 1));
      return short_read(in);
    }
    y += batch;
  }
  return Load::kOk;
}

// Reads the file's H rows of W pixels and stores them turned a quarter turn clockwise: file pixel (x, y)
// becomes image pixel (H - 1 - y, x). The file rows are held until the last one has arrived, so that the
// turned image (whose every row takes a pixel of every file row) is allocated only for a file that is all
// there.
//
// Byte j of an image row holds image columns j x p to j x p + p - 1 (p pixels per byte), taken from file
// rows H - 1 - j x p downward: so one byte of each of those p file rows, at file byte i, gives a block of
// p x p pixels, byte j of image rows i x p to i x p + p - 1. The turn goes by such blocks, in bands of
// kBand image bytes (kBand x p file rows, in file order): a band writes kBand bytes of every image row.
Load read_rows_turned(std::istream& in, long file_width, long file_stride, Image& image) {
  const long file_height = image.width;
  Image file;
  file.width = file_width;
  file.height = file_height;
  file.depth = image.depth;
  file.stride = file_stride;
  if (Load status = read_rows(in, file); status != Load::kOk) return status;
  const RowTable& file_rows = file.rows;
  image.rows.expect(static_cast<size_t>(image.height));
  for (long k = 0; k < image.height; ++k) image.rows.add(static_cast<size_t>(image.stride));

  const int depth = image.depth;
  const long p = 8 / depth;
  const unsigned mask = (1u << depth) - 1;
  // spread[q][b]: the p pixels of file byte b, pixel r in byte r of the result, placed as image column
  // q of its image byte (most significant first).
  std::vector<uint64_t> spread(static_cast<size_t>(8 * 256), 0);
  for (long q = 0; q < p; ++q) {
    for (unsigned b = 0; b < 256; ++b) {
      uint64_t v = 0;
      for (long r = 0; r < p; ++r) {
        const uint64_t pixel = b >> (8 - depth * (r + 1)) & mask;
        v |= pixel << (8 - depth * (q + 1)) << (8 * r);
      }
      spread[static_cast<size_t>(q) * 256 + b] = v;
    }
  }

  std::vector<uint8_t*> to(static_cast<size_t>(image.height));
  for (size_t k = 0; k < to.size(); ++k) to[k] = image.rows[k].data();
  const std::vector<uint8_t> no_row(static_cast<size_t>(file_stride), 0);  // the columns past the image
  const long used_bytes = (file_height + p - 1) / p;                       // image bytes that hold pixels
  const long file_bytes = (file_width + p - 1) / p;                        // file bytes that hold pixels
  constexpr long kBand = 64;
  std::vector<const uint8_t*> from(static_cast<size_t>(kBand * p));
  for (long top = used_bytes - 1; top >= 0; top -= kBand) {
    const long bottom = std::max(top - kBand + 1, 0L);
    // from[(j - bottom) x p + q]: the file row of image column j x p + q.
    for (long j = bottom; j <= top; ++j) {
      for (long q = 0; q < p; ++q) {
        const long c = j * p + q;
        from[static_cast<size_t>((j - bottom) * p + q)] =
            c < file_height ? file_rows[static_cast<size_t>(file_height - 1 - c)].data() : no_row.data();
      }
    }
    for (long i = 0; i < file_bytes; ++i) {
      const long rows_here = std::min(p, file_width - i * p);
      uint8_t* const* out = &to[static_cast<size_t>(i * p)];
      for (long j = top; j >= bottom; --j) {
        const uint8_t* const* src = &from[static_cast<size_t>((j - bottom) * p)];
        uint64_t block = 0;
        for (long q = 0; q < p; ++q) block |= spread[static_cast<size_t>(q * 256 + src[q][i])];
        for (long r = 0; r < rows_here; ++r) out[r][j] = static_cast<uint8_t>(block >> (8 * r));
      }
    }
  }
  return Load::kOk;
}

}  // namespace

kvfile::Error load_error(Load status, const std::string& input_name) {
  for (const LoadMessage& row : kLoadMessages) {
    if (row.status != status) continue;
    return row.names_input ? kvfile::error_on(input_name, row.text, row.kind)
                           : kvfile::Error{row.text, row.kind};
  }
  return kvfile::Error{"Internal error"};  // kOk is no failure
}

Load load_raster(std::istream& in, bool rotate, std::ostream* info, Image& image) {
  image = Image{};
  uint8_t head[kHeaderSize];
  const long got = read_bytes(in, head, kHeaderSize);
  if (in.bad()) return Load::kReadError;
  if (got < 4 || be32(head) != kMagic) return Load::kNoRasterFile;
  if (got < 12) return Load::kPrematureEof;

  Header h;
  h.version = be16_signed(head + 4);
  h.width = be16_signed(head + 6);
  h.height = be16_signed(head + 8);
  h.depth = be16_signed(head + 10);
  if (info != nullptr) {
    char line[128];
    std::snprintf(line, sizeof line, "Input : Version %d, Width = %d, Height = %d, Depth = %d\n", h.version,
                  h.width, h.height, h.depth);
    *info << line;
  }
  if (h.depth != 1 && h.depth != 2) return Load::kBadDepth;
  if (h.width < 0 || h.height < 0) return Load::kBadSize;
  if (got < kHeaderSize) return Load::kPrematureEof;  // the data size field, dropped unread otherwise

  const long file_stride = row_stride(h.width, h.depth);
  image.depth = h.depth;
  image.width = rotate ? h.height : h.width;
  image.height = rotate ? h.width : h.height;
  image.stride = row_stride(image.width, image.depth);
  try {
    return rotate ? read_rows_turned(in, h.width, file_stride, image) : read_rows(in, image);
  } catch (const std::bad_alloc&) {
    return Load::kNoMemory;
  }
}

}  // namespace kvfile

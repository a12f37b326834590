#include "kvfile/raster/output_image.h"

#include <algorithm>
#include <cstring>

#include "kvfile/raster/byte_sink.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// The C library's reading of the processor (glibc 2.33 on). The header is written for C: its _Bool is
// known to g++ as an extension, not to clang++, which asks the processor itself (the fuzzing build).
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define KV_CPU_FEATURES_TOLD 1
#endif
#endif

namespace kvfile {

namespace {

// The smallest d from 1 upward with 2^d greater than v.
int bits_for(unsigned v) {
  int d = 1;
  while ((1u << d) <= v) ++d;
  return d;
}

// Room after a packed row for the whole 8-byte copies that run past its last byte.
constexpr size_t kSlack = 16;

// The entries of n raster bytes, each kBytes long (entries 8 bytes apart in the table), one after another.
// (Kept apart from the row's other work, so that its loop has the registers to itself.)
template <size_t kBytes>
__attribute__((noinline)) void copy_entries(const uint8_t* from, long n, const uint8_t* table, uint8_t* to) {
  for (long i = 0; i < n; ++i, to += kBytes) std::memcpy(to, table + size_t{from[i]} * 8, kBytes);
}

// Output bytes of one pixel each from raster bytes of depth 2: the entry of byte b is the four bytes
// pixel_byte[p] of its pixels p, so pixel_byte[p] is the first byte of the entry of byte p x 0x55 (pixel p
// four times).
#if defined(__x86_64__) || defined(__i386__)
// Sixteen raster bytes at a time: the four pixels of each byte split into four registers, each pixel
// turned into its output byte by a lookup of 16 entries, and the four interleaved back into place. Built
// with the newer (VEX) encoding of these 128-bit instructions: measured on small pictures, the older
// encoding costs more than the loop saves.
__attribute__((target("avx"), noinline)) void copy_pixel_bytes_avx(const uint8_t* from, long n,
                                                                   const uint8_t* table, uint8_t* to) {
  const auto byte_of = [table](unsigned b) { return static_cast<char>(table[b * 8]); };
  const __m128i pixel_byte = _mm_setr_epi8(byte_of(0x00), byte_of(0x55), byte_of(0xAA), byte_of(0xFF), 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i low_pair = _mm_set1_epi8(3);
  long i = 0;
  for (; i + 16 <= n; i += 16, to += 64) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i p0 = _mm_shuffle_epi8(pixel_byte, _mm_and_si128(_mm_srli_epi16(x, 6), low_pair));
    const __m128i p1 = _mm_shuffle_epi8(pixel_byte, _mm_and_si128(_mm_srli_epi16(x, 4), low_pair));
    const __m128i p2 = _mm_shuffle_epi8(pixel_byte, _mm_and_si128(_mm_srli_epi16(x, 2), low_pair));
    const __m128i p3 = _mm_shuffle_epi8(pixel_byte, _mm_and_si128(x, low_pair));
    // The output of raster bytes 0-3, 4-7, 8-11 and 12-15, 16 bytes each.
    const __m128i first01 = _mm_unpacklo_epi8(p0, p1), last01 = _mm_unpackhi_epi8(p0, p1);
    const __m128i first23 = _mm_unpacklo_epi8(p2, p3), last23 = _mm_unpackhi_epi8(p2, p3);
    auto* out = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(first01, first23));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(first01, first23));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(last01, last23));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(last01, last23));
  }
  copy_entries<4>(from + i, n - i, table, to);
}

// The same, 32 raster bytes at a time in 256-bit registers: each half of a register interleaves as above,
// and the halves are put in order as they are stored. On a picture of 2880 x 1400 some 30 microseconds
// sooner than the 128-bit loop.
__attribute__((target("avx2"), noinline)) void copy_pixel_bytes_avx2(const uint8_t* from, long n,
                                                                     const uint8_t* table, uint8_t* to) {
  const auto byte_of = [table](unsigned b) { return static_cast<char>(table[b * 8]); };
  const __m128i half = _mm_setr_epi8(byte_of(0x00), byte_of(0x55), byte_of(0xAA), byte_of(0xFF), 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i pixel_byte = _mm256_broadcastsi128_si256(half);
  const __m256i low_pair = _mm256_set1_epi8(3);
  long i = 0;
  for (; i + 32 <= n; i += 32, to += 128) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i p0 = _mm256_shuffle_epi8(pixel_byte, _mm256_and_si256(_mm256_srli_epi16(x, 6), low_pair));
    const __m256i p1 = _mm256_shuffle_epi8(pixel_byte, _mm256_and_si256(_mm256_srli_epi16(x, 4), low_pair));
    const __m256i p2 = _mm256_shuffle_epi8(pixel_byte, _mm256_and_si256(_mm256_srli_epi16(x, 2), low_pair));
    const __m256i p3 = _mm256_shuffle_epi8(pixel_byte, _mm256_and_si256(x, low_pair));
    // In each half (raster bytes 0-15 and 16-31) the output of its raster bytes 0-3, 4-7, 8-11, 12-15.
    const __m256i first01 = _mm256_unpacklo_epi8(p0, p1), last01 = _mm256_unpackhi_epi8(p0, p1);
    const __m256i first23 = _mm256_unpacklo_epi8(p2, p3), last23 = _mm256_unpackhi_epi8(p2, p3);
    const __m256i o0 = _mm256_unpacklo_epi16(first01, first23), o1 = _mm256_unpackhi_epi16(first01, first23);
    const __m256i o2 = _mm256_unpacklo_epi16(last01, last23), o3 = _mm256_unpackhi_epi16(last01, last23);
    auto* out = reinterpret_cast<__m256i*>(to);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(o0, o1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(o2, o3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(o0, o1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(o2, o3, 0x31));
  }
  copy_entries<4>(from + i, n - i, table, to);
}

// Which of those loops the processor and the system offer, for a picture of that many raster bytes: told
// by the C library where it can (which read the processor when the program started), else asked of the
// processor the first time a large picture wants it, with one question for the 128-bit loop (the
// compiler's own feature test asks dozens at every start, each of them slow under a hypervisor).
PixelByteLoop pixel_byte_loop(long raster_bytes) {
#ifdef KV_CPU_FEATURES_TOLD
  // Told, the loops cost nothing to choose: they are taken for every picture (measured: no picture is
  // slower, one of 40 x 24 pixels neither).
  (void)raster_bytes;
  if (CPU_FEATURE_ACTIVE(AVX2)) return PixelByteLoop::kAvx2;
  return CPU_FEATURE_ACTIVE(AVX) ? PixelByteLoop::kAvx : PixelByteLoop::kNone;
#else
  // Asked, the question and the loop's first use cost about 50 microseconds, which the loop wins back at
  // about 300 KB of raster bytes.
  constexpr long kAskFrom = 512L << 10;
  if (raster_bytes < kAskFrom) return PixelByteLoop::kNone;
  static const bool yes = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    return (xcr0_low & 6) == 6;  // the system saves the vector registers
  }();
  return yes ? PixelByteLoop::kAvx : PixelByteLoop::kNone;
#endif
}
#else
PixelByteLoop pixel_byte_loop(long) {
  return PixelByteLoop::kNone;
}
void copy_pixel_bytes_avx(const uint8_t* from, long n, const uint8_t* table, uint8_t* to) {
  copy_entries<4>(from, n, table, to);
}
void copy_pixel_bytes_avx2(const uint8_t* from, long n, const uint8_t* table, uint8_t* to) {
  copy_entries<4>(from, n, table, to);
}
#endif

// Entries longer than 8 bytes (entry_stride apart, a multiple of 8), in 8-byte pieces, each entry's zero
// bytes after it overwritten by the next; the pieces of the commonest lengths counted at compile time.
template <size_t kPieces>
void copy_pieces(const uint8_t* from, long n, const uint8_t* table, size_t bytes, uint8_t* to) {
  for (long i = 0; i < n; ++i, to += bytes) {
    const uint8_t* entry = table + size_t{from[i]} * kPieces * 8;
    for (size_t k = 0; k < kPieces; ++k) std::memcpy(to + 8 * k, entry + 8 * k, 8);
  }
}

__attribute__((noinline)) void copy_long_entries(const uint8_t* from, long n, const uint8_t* table,
                                                 size_t stride, size_t bytes, uint8_t* to) {
  switch (stride / 8) {
    case 2:
      copy_pieces<2>(from, n, table, bytes, to);
      return;
    case 3:
      copy_pieces<3>(from, n, table, bytes, to);
      return;
    case 4:
      copy_pieces<4>(from, n, table, bytes, to);
      return;
    default:
      for (long i = 0; i < n; ++i, to += bytes) {
        const uint8_t* entry = table + from[i] * stride;
        for (size_t k = 0; k < bytes; k += 8) std::memcpy(to + k, entry + k, 8);
      }
  }
}

}  // namespace

OutputImage::OutputImage(const kvfile::Image& image, const PixelMap& map, const Scale& scale)
    : image_(image), map_(map), scale_(scale) {
  inner_width_ = image.width * scale.sx;
  inner_height_ = image.height * scale.sy;
  width_ = inner_width_ + 2L * scale.bw;
  height_ = inner_height_ + 2L * scale.bh;

  const size_t selectable = image.depth == 1 ? 2 : 4;
  const unsigned largest = *std::max_element(map.begin(), map.begin() + static_cast<long>(selectable));
  const int selectable_depth = bits_for(largest);
  border_ = selectable_depth == 1 ? map[1] : map[3];
  // Entry 3 may be wider than anything a depth-1 image's pixels select; a border of it must still fit in
  // the bits stored per pixel.
  const bool has_border = scale.bw > 0 || scale.bh > 0;
  depth_ = has_border ? bits_for(std::max(largest, border_)) : selectable_depth;
}

OutputRows::OutputRows(const OutputImage& image, int bits, long pixels)
    : image_(image), bits_(bits), mask_((1u << bits) - 1), pixels_(std::max(pixels, image.width())) {
  const kvfile::Image& raster = image.raster_image();
  const Scale& scale = image.scale();
  const PixelMap& map = image.pixel_map();
  size_ = static_cast<size_t>((pixels_ * bits + 7) / 8);
  row_.assign(size_ + kSlack, 0);

  // Each table entry: the pixels of one raster byte, most significant first, each mapped and repeated sx
  // times, packed as the row is; its unused low bits and the bytes up to the next entry zero.
  raster_depth_ = raster.depth;
  const int per_byte = 8 / raster.depth;
  full_bytes_ = raster.width / per_byte;
  tail_pixels_ = static_cast<int>(raster.width % per_byte);
  entry_bits_ = static_cast<size_t>(per_byte * scale.sx * bits);
  entry_stride_ = (entry_bits_ + 63) / 64 * 8;
  table_.assign(256 * entry_stride_, 0);
  const unsigned depth_mask = (1u << raster.depth) - 1;
  for (unsigned b = 0; b < 256; ++b) {
    uint8_t* entry = &table_[b * entry_stride_];
    size_t at = 0;
    for (int p = 0; p < per_byte; ++p) {
      const unsigned v = map[b >> (8 - raster.depth * (p + 1)) & depth_mask] & mask_;
      for (int k = 0; k < scale.sx; ++k, at += static_cast<size_t>(bits)) {
        entry[at >> 3] |= static_cast<uint8_t>(v << (8 - bits - static_cast<int>(at & 7)));
      }
    }
  }
  // Pixels stored as the raster stores them (the same bits, one to one, unchanged by the map): the row's
  // bytes are the raster row's.
  identity_ = entry_bits_ == 8;
  for (unsigned b = 0; b < 256 && identity_; ++b) identity_ = table_[b * entry_stride_] == b;
  // A byte for each pixel of depth 2 comes from a vector loop where the processor has one.
  if (raster.depth == 2 && bits == 8 && scale.sx == 1)
    pixel_loop_ = pixel_byte_loop(full_bytes_ * raster.height);
}

long OutputRows::raster_row_of(long Y) const {
  const Scale& scale = image_.scale();
  const long y = Y - scale.bh;
  const long inner_height = image_.raster_image().height * scale.sy;
  return y < 0 || y >= inner_height ? -1 : y / scale.sy;
}

const uint8_t* OutputRows::row(long Y) {
  const long wanted = raster_row_of(Y);
  if (wanted != packed_) {
    if (wanted < 0) {
      pos_ = 0;
      dst_ = row_.data();
      std::memset(row_.data(), 0, row_.size());
      pack_border_row();
    } else {
      pack_image_row(wanted, row_.data());
    }
    packed_ = wanted;
  }
  return row_.data();
}

void OutputRows::write_to(ByteSink& out) {
  const bool one_each = image_.scale().sy == 1;
  for (long Y = 0; Y < image_.height(); ++Y) {
    const long wanted = raster_row_of(Y);
    uint8_t* to = one_each && wanted >= 0 ? out.room(size_ + kSlack) : nullptr;
    if (to != nullptr) {
      pack_image_row(wanted, to);
      out.commit(size_);
    } else {
      out.write(row(Y), size_);
    }
  }
}

void OutputRows::pack_border_row() {
  put_pixels(image_.border_value(), pixels_);
}

void OutputRows::pack_image_row(long r, uint8_t* dst) {
  const uint8_t* raster_row = image_.raster_image().rows[static_cast<size_t>(r)].data();
  pos_ = 0;
  dst_ = dst;
  // Only the bytes that pixels are ORed into need to start as zero: the left border's, and those after the
  // table's entries, which are written whole.
  const Scale& scale = image_.scale();
  const unsigned border = image_.border_value();
  std::memset(dst_, 0, std::min(size_ + kSlack, static_cast<size_t>(scale.bw * bits_ / 8 + 2)));
  put_pixels(border, scale.bw);

  const size_t entry_bytes = (entry_bits_ + 7) / 8;
  if (full_bytes_ == 0) {
    // No raster byte of whole pixels (an image of no width, or fewer pixels than a byte holds).
  } else if ((pos_ & 7) == 0 && entry_bits_ % 8 == 0) {
    // Whole bytes at whole-byte places: each entry copied in 8-byte pieces, its zero bytes after it
    // overwritten by the next.
    uint8_t* to = dst_ + (pos_ >> 3);
    const uint8_t* table = table_.data();
    switch (identity_ ? 0 : entry_bytes) {
      case 0:
        std::memcpy(to, raster_row, static_cast<size_t>(full_bytes_));
        break;
      case 1:
        copy_entries<1>(raster_row, full_bytes_, table, to);
        break;
      case 2:
        copy_entries<2>(raster_row, full_bytes_, table, to);
        break;
      case 4:
        switch (pixel_loop_) {
          case PixelByteLoop::kAvx2:
            copy_pixel_bytes_avx2(raster_row, full_bytes_, table, to);
            break;
          case PixelByteLoop::kAvx:
            copy_pixel_bytes_avx(raster_row, full_bytes_, table, to);
            break;
          case PixelByteLoop::kNone:
            copy_entries<4>(raster_row, full_bytes_, table, to);
        }
        break;
      case 8:
        copy_entries<8>(raster_row, full_bytes_, table, to);
        break;
      default:
        copy_long_entries(raster_row, full_bytes_, table, entry_stride_, entry_bytes, to);
    }
    pos_ += full_bytes_ * static_cast<long>(entry_bits_);
  } else {
    // Entries that start within a byte: each shifted into place byte by byte.
    for (long i = 0; i < full_bytes_; ++i) {
      const uint8_t* entry = &table_[raster_row[i] * entry_stride_];
      uint8_t* to = dst_ + (pos_ >> 3);
      const int shift = static_cast<int>(pos_ & 7);
      if (shift == 0) {
        std::memcpy(to, entry, entry_bytes);
      } else {
        to[0] = static_cast<uint8_t>(to[0] | entry[0] >> shift);
        for (size_t k = 1; k < entry_bytes; ++k) {
          to[k] = static_cast<uint8_t>(entry[k - 1] << (8 - shift) | entry[k] >> shift);
        }
        to[entry_bytes] = static_cast<uint8_t>(entry[entry_bytes - 1] << (8 - shift));
      }
      pos_ += static_cast<long>(entry_bits_);
    }
  }

  const size_t written = static_cast<size_t>((pos_ + 7) / 8);
  std::memset(dst_ + written, 0, size_ + kSlack - written);

  // The pixels of the last raster byte that has fewer than a byte's worth, then the right border and the
  // pixels after the width.
  const PixelMap& map = image_.pixel_map();
  const unsigned depth_mask = (1u << raster_depth_) - 1;
  for (int p = 0; p < tail_pixels_; ++p) {
    put_pixels(map[raster_row[full_bytes_] >> (8 - raster_depth_ * (p + 1)) & depth_mask], scale.sx);
  }
  put_pixels(border, pixels_ - pos_ / bits_);
}

}  // namespace kvfile

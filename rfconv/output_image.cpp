#include "rfconv/output_image.h"

#include <algorithm>
#include <cstring>

namespace rfconv {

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

OutputImage::OutputImage(const raster::Image& image, const PixelMap& map, const Scale& scale)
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
  const raster::Image& raster = image.raster_image();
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
}

const uint8_t* OutputRows::row(long Y) {
  const Scale& scale = image_.scale();
  const long y = Y - scale.bh;
  const long inner_height = image_.raster_image().height * scale.sy;
  const long wanted = y < 0 || y >= inner_height ? -1 : y / scale.sy;
  if (wanted != packed_) {
    pos_ = 0;
    if (wanted < 0) {
      std::memset(row_.data(), 0, row_.size());
      pack_border_row();
    } else {
      pack_image_row(image_.raster_image().rows[static_cast<size_t>(wanted)].data());
    }
    packed_ = wanted;
  }
  return row_.data();
}

void OutputRows::pack_border_row() {
  put_pixels(image_.border_value(), pixels_);
}

void OutputRows::pack_image_row(const uint8_t* raster_row) {
  // Only the bytes that pixels are ORed into need to start as zero: the left border's, and those after the
  // table's entries, which are written whole.
  const Scale& scale = image_.scale();
  const unsigned border = image_.border_value();
  std::memset(row_.data(), 0, std::min(row_.size(), static_cast<size_t>(scale.bw * bits_ / 8 + 2)));
  put_pixels(border, scale.bw);

  const size_t entry_bytes = (entry_bits_ + 7) / 8;
  if (full_bytes_ == 0) {
    // No raster byte of whole pixels (an image of no width, or fewer pixels than a byte holds).
  } else if ((pos_ & 7) == 0 && entry_bits_ % 8 == 0) {
    // Whole bytes at whole-byte places: each entry copied in 8-byte pieces, its zero bytes after it
    // overwritten by the next.
    uint8_t* to = row_.data() + (pos_ >> 3);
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
        copy_entries<4>(raster_row, full_bytes_, table, to);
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
      uint8_t* to = row_.data() + (pos_ >> 3);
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
  std::memset(row_.data() + written, 0, row_.size() - written);

  // The pixels of the last raster byte that has fewer than a byte's worth, then the right border and the
  // pixels after the width.
  const PixelMap& map = image_.pixel_map();
  const unsigned depth_mask = (1u << raster_depth_) - 1;
  for (int p = 0; p < tail_pixels_; ++p) {
    put_pixels(map[raster_row[full_bytes_] >> (8 - raster_depth_ * (p + 1)) & depth_mask], scale.sx);
  }
  put_pixels(border, pixels_ - pos_ / bits_);
}

}  // namespace rfconv

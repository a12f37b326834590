// The output of a conversion: bytes gathered in a block and handed to the stream's buffer a block at a
// time, so that no byte costs a call into the stream. The first 256 KiB are handed over 16 KiB at a time,
// the rest 64 KiB at a time: a small output then takes only the block's first pages from the system,
// whose first use costs more than the hand-overs saved (the 720 x 350 example as Sun raster, 250 KB, some
// 60 microseconds sooner to /dev/null, 20 to a file), and a large one still takes few hand-overs (a 4 MB
// file is written a fifth sooner 64 KiB at a time than 16 KiB at a time).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

namespace kvfile {

class ByteSink {
 public:
  explicit ByteSink(std::ostream& out) : out_(out), buf_(new uint8_t[kBlock]) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  void put(unsigned byte) {
    if (n_ >= limit_) flush();
    buf_[n_++] = static_cast<uint8_t>(byte);
  }
  void put_n(unsigned byte, long count) {
    while (count > 0) {
      if (n_ >= limit_) flush();
      const size_t part = std::min(static_cast<size_t>(count), limit_ - n_);
      std::memset(buf_.get() + n_, static_cast<int>(byte & 0xFF), part);
      n_ += part;
      count -= static_cast<long>(part);
    }
  }
  void write(const uint8_t* bytes, size_t count) {
    if (count >= limit_) {  // a long row goes to the stream as it is
      flush();
      hand_over(bytes, count);
      return;
    }
    while (count > 0) {
      if (n_ >= limit_) flush();
      const size_t part = std::min(count, limit_ - n_);
      std::memcpy(buf_.get() + n_, bytes, part);
      n_ += part;
      bytes += part;
      count -= part;
    }
  }
  void put_le16(unsigned long v) {
    put(v & 0xFF);
    put((v >> 8) & 0xFF);
  }
  void put_be16(unsigned long v) {
    put((v >> 8) & 0xFF);
    put(v & 0xFF);
  }
  void put_be32(unsigned long v) {
    put_be16((v >> 16) & 0xFFFF);
    put_be16(v & 0xFFFF);
  }

  // Room for n bytes after those gathered (the bytes handed over first where they would pass the next
  // hand-over), for a writer to fill in place and then commit; nullptr when n is more than a block holds.
  uint8_t* room(size_t n) {
    if (n > kBlock) return nullptr;
    if (n_ + n > limit_) flush();
    return buf_.get() + n_;
  }
  // Counts n bytes written at room() as gathered.
  void commit(size_t n) { n_ += n; }

  // Marks the output as failed (a writer that could not complete its image), as a short write does.
  void fail() { out_.setstate(std::ios::badbit); }

  // Hands the gathered bytes to the stream. A short write marks the stream bad; the frame sees it when it
  // closes the output.
  void flush() {
    if (n_ == 0) return;
    hand_over(buf_.get(), n_);
    handed_ += n_;
    n_ = 0;
    if (handed_ >= kSmallOutput) limit_ = kBlock;
  }

 private:
  void hand_over(const uint8_t* bytes, size_t count) {
    std::streambuf* buf = out_.rdbuf();
    const auto want = static_cast<std::streamsize>(count);
    if (buf == nullptr || buf->sputn(reinterpret_cast<const char*>(bytes), want) != want) {
      out_.setstate(std::ios::badbit);
    }
  }

  static constexpr size_t kBlock = 1 << 16;
  static constexpr size_t kFirstHandOver = 1 << 14;
  static constexpr size_t kSmallOutput = 1 << 18;  // handed over kFirstHandOver at a time
  std::ostream& out_;
  // Left uninitialised: a page of it is taken from the system only when bytes reach it, so a small output
  // does not pay for the whole block.
  std::unique_ptr<uint8_t[]> buf_;
  size_t n_ = 0;
  size_t limit_ = kFirstHandOver;  // the gathered bytes are handed over when they come to this
  size_t handed_ = 0;              // bytes handed over so far
};

}  // namespace kvfile

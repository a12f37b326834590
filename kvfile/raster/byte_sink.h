// The output of a conversion: bytes gathered in a block and handed to the stream's buffer a block at a
// time, so that no byte costs a call into the stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

namespace rfconv {

class ByteSink {
 public:
  explicit ByteSink(std::ostream& out) : out_(out), buf_(new uint8_t[kBlock]) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  void put(unsigned byte) {
    if (n_ == kBlock) flush();
    buf_[n_++] = static_cast<uint8_t>(byte);
  }
  void put_n(unsigned byte, long count) {
    while (count > 0) {
      if (n_ == kBlock) flush();
      const size_t part = std::min(static_cast<size_t>(count), kBlock - n_);
      std::memset(buf_.get() + n_, static_cast<int>(byte & 0xFF), part);
      n_ += part;
      count -= static_cast<long>(part);
    }
  }
  void write(const uint8_t* bytes, size_t count) {
    if (count >= kBlock) {  // a long row goes to the stream as it is
      flush();
      hand_over(bytes, count);
      return;
    }
    while (count > 0) {
      if (n_ == kBlock) flush();
      const size_t part = std::min(count, kBlock - n_);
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

  // Room for n bytes after those gathered (the block handed over first where they would not fit), for a
  // writer to fill in place and then commit; nullptr when n is more than a block holds.
  uint8_t* room(size_t n) {
    if (n > kBlock) return nullptr;
    if (kBlock - n_ < n) flush();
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
    n_ = 0;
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
  std::ostream& out_;
  // Left uninitialised: a page of it is taken from the system only when bytes reach it, so a small output
  // does not pay for the whole block.
  std::unique_ptr<uint8_t[]> buf_;
  size_t n_ = 0;
};

}  // namespace rfconv

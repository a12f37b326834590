// The output stream of a harness that only needs to know how much a run wrote: the bytes are copied into
// one block, used again and again, so that the program's writes are read (and checked by the sanitizers)
// as a file's would be, without a copy of the whole output kept in memory.
#pragma once

#include <cstddef>
#include <streambuf>

namespace fuzz {

class CountingBuf : public std::streambuf {
 public:
  CountingBuf() { setp(block_, block_ + sizeof block_); }
  CountingBuf(const CountingBuf&) = delete;
  CountingBuf& operator=(const CountingBuf&) = delete;

  // The bytes written so far.
  size_t count() const { return counted_ + static_cast<size_t>(pptr() - pbase()); }

 protected:
  int_type overflow(int_type c) override {
    counted_ += static_cast<size_t>(pptr() - pbase());
    setp(block_, block_ + sizeof block_);
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  size_t counted_ = 0;
  char block_[4096] = {};
};

}  // namespace fuzz

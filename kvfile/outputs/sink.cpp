// The document's way out, and the input that a second walk reads again.
#include <algorithm>
#include <cstring>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

Sink::Sink(std::streambuf* out) : out_(out), buffer_(new char[kCapacity]) {}

void Sink::send() {
  if (!failed_ && length_ > 0) {
    const auto n = static_cast<std::streamsize>(length_);
    failed_ = out_->sputn(buffer_.get(), n) != n;
  }
  length_ = 0;
}

void Sink::append(std::string_view text) {
  while (!text.empty()) {
    const size_t part = std::min(text.size(), kMostRoom);
    char* w = room(part);
    std::memcpy(w, text.data(), part);
    done(w + part);
    text.remove_prefix(part);
  }
}

bool Sink::flush() {
  send();
  return !failed_;
}

// The walk wants the byte at the end of what was read: the source reads it (or fails, or ends), and what
// else it has at hand comes along, without a read of its own.
RecordingInput::int_type RecordingInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (recorded_.empty()) {
    // What the source says it has to come (the rest of a file) is room to keep, not a read.
    constexpr std::streamsize kMostAtFirst = std::streamsize{1} << 28;
    recorded_.reserve(static_cast<size_t>(std::clamp<std::streamsize>(source_->in_avail(), 0, kMostAtFirst)));
  }
  if (traits_type::eq_int_type(source_->sgetc(), traits_type::eof())) return traits_type::eof();
  const size_t at = recorded_.size();
  const std::streamsize ready = std::max<std::streamsize>(source_->in_avail(), 1);
  recorded_.resize(at + static_cast<size_t>(ready));
  const std::streamsize got = source_->sgetn(recorded_.data() + at, ready);
  recorded_.resize(at + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
  if (recorded_.size() == at) return traits_type::eof();
  setg(recorded_.data(), recorded_.data() + at, recorded_.data() + recorded_.size());
  return traits_type::to_int_type(*gptr());
}

}  // namespace kvfile

// The document's way out.
#include <algorithm>
#include <cstring>

#include "mfconv/conversion.h"

namespace mfconv {

Sink::Sink(std::streambuf* out) : out_(out), buffer_(new char[kCapacity]) {}

// After one short write failed_ stays set: later text is dropped unsent, yet the buffer still
// empties, so callers can go on writing and learn of the failure from flush().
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

}  // namespace mfconv

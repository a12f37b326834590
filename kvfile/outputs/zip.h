// A small writer of ZIP archives of stored entries (no compression), with the CRC-32 of each: what the
// session file needs, whose readers take stored entries as well as deflated ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/outputs/conversion.h"

namespace kvfile {

class ZipWriter {
 public:
  explicit ZipWriter(Sink& sink) : sink_(sink) {}
  // One entry, whole: its local header, then its bytes.
  void add(std::string_view name, std::string_view bytes);
  // The central directory and its end record.
  void finish();

 private:
  struct Entry {
    std::string name;
    uint32_t crc = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
  };
  Sink& sink_;
  std::vector<Entry> entries_;
  uint32_t offset_ = 0;
};

uint32_t crc32(std::string_view bytes);

}  // namespace kvfile

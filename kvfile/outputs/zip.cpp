// ZIP archives of stored entries: for each entry a local header and its bytes, then the central
// directory, one record per entry, and the end record. Every number little-endian; the entries' times
// are the earliest that the format knows (1 January 1980), so that one capture makes one archive.
//
//   local header       50 4b 03 04, version 20, flags 0, method 0 (stored), time, date, CRC-32,
//                      sizes, name length, extra length 0, the name
//   central record     50 4b 01 02, made by 20, the local header's fields, comment and disk 0, the
//                      attributes 0, the offset of the local header, the name
//   end record         50 4b 05 06, disks 0, the entries, the directory's size and offset, comment 0
#include "kvfile/outputs/zip.h"

#include <array>

namespace kvfile {

namespace {

constexpr uint16_t kVersion = 20;   // 2.0: stored entries and folders
constexpr uint16_t kDate = 0x0021;  // 1 January 1980

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The fields that the local header and the central record share, from the version needed on.
void common_fields(std::string& out, uint32_t crc, uint32_t size, size_t name_length) {
  put16(out, kVersion);
  put16(out, 0);  // flags
  put16(out, 0);  // stored
  put16(out, 0);  // time
  put16(out, kDate);
  put32(out, crc);
  put32(out, size);  // compressed
  put32(out, size);
  put16(out, static_cast<uint32_t>(name_length));
  put16(out, 0);  // extra field
}

constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
  static constexpr std::array<uint32_t, 256> kTable = crc_table();
  uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = kTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ZipWriter::add(std::string_view name, std::string_view bytes) {
  Entry entry{std::string(name), crc32(bytes), static_cast<uint32_t>(bytes.size()), offset_};
  std::string header;
  put32(header, 0x04034b50);
  common_fields(header, entry.crc, entry.size, name.size());
  header += name;
  sink_.append(header);
  sink_.append(bytes);
  offset_ += static_cast<uint32_t>(header.size() + bytes.size());
  entries_.push_back(std::move(entry));
}

void ZipWriter::finish() {
  std::string directory;
  for (const Entry& e : entries_) {
    put32(directory, 0x02014b50);
    put16(directory, kVersion);  // made by
    common_fields(directory, e.crc, e.size, e.name.size());
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, e.offset);
    directory += e.name;
  }
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);  // this disk
  put16(end, 0);  // the disk of the directory
  put16(end, static_cast<uint32_t>(entries_.size()));
  put16(end, static_cast<uint32_t>(entries_.size()));
  put32(end, static_cast<uint32_t>(directory.size()));
  put32(end, offset_);
  put16(end, 0);  // comment
  sink_.append(directory);
  sink_.append(end);
}

}  // namespace kvfile

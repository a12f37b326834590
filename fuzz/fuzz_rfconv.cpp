// rfconv on a whole raster file with one of its five writers and a set of options, all taken from the
// input bytes. The whole input is the raster file on standard input; its last byte also chooses the writer
// (bits 0-1, or PNG when bits 5-7 are all set) and how many of the bytes before it choose options
// (bits 2-4), so a plain raster file is a seed as it is and the fuzzer finds the options by changing the
// file's last bytes.
//
// Whatever the bytes, a run ends with an image and status 0, or with its message and status 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/counting_buf.h"
#include "programs/rfconv/rfconv.h"

namespace {

// Output images above this many pixels are not converted: they say nothing new and slow the run down.
constexpr long long kMaxPixels = 1 << 20;

struct Choice {
  const char* option;
  int scale;   // the largest scale factor the option can set (0: none)
  int border;  // the largest border it can set (0: none)
};

// Options valid and invalid, as users type them.
constexpr Choice kChoices[] = {
    {"-r", 0, 0},          {"-i", 0, 0},      {"-ix", 0, 0},
    {"-rotate", 0, 0},     {"-s2", 2, 0},     {"-s1:3", 3, 0},
    {"-s9:9", 9, 0},       {"-s3", 3, 0},     {"-b1", 0, 1},
    {"-b0:2", 0, 2},       {"-b9:9", 0, 9},   {"-b2", 0, 2},
    {"-p1=3", 0, 0},       {"-p3=200", 0, 0}, {"-p0=5", 0, 0},
    {"-p2=255", 0, 0},     {"-p1=0", 0, 0},   {"-p3=15", 0, 0},
    {"-p1=16", 0, 0},      {"-p0=1", 0, 0},   {"-c1=0:0:0", 0, 0},
    {"-c3=10:20", 0, 0},   {"-c0=255", 0, 0}, {"-c255=1:2:3", 0, 0},
    {"-fg", 0, 0},         {"-fc", 0, 0},     {"-fp", 0, 0},
    {"-fs", 0, 0},         {"-f", 0, 0},      {"-s0", 0, 0},
    {"-b10", 0, 0},        {"-b3:0", 0, 0},   {"-p4=0", 0, 0},
    {"-p1=256", 0, 0},     {"-c256=0", 0, 0}, {"-c1=", 0, 0},
    {"-c1=1:2:3:4", 0, 0}, {"-fx", 0, 0},     {"-fgg", 0, 0},
    {"-x", 0, 0},          {"-", 0, 0},       {"-s99999999999", 0, 0},
    {"-P", 0, 0},          {"-b65537", 0, 0},
};
constexpr size_t kChoiceCount = sizeof kChoices / sizeof kChoices[0];
constexpr uint8_t kRawOption = 0xE0;  // from here on: an option typed from the bytes that follow

int be16_signed(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

// The known endings of a failed run: the last line of the messages (or the one before the usage line).
bool says_why(std::string_view err) {
  static const char* const kEndings[] = {
      " : Premature EOF",
      " : No KV6040/6045 raster file",
      "should have a depth of 1 or 2",
      " : Bad image size",
      "Output image too large",
      " : Invalid option",
      " : Unknown option",
      "Not enough memory",
      "requires more than 16 colors",
      "requires more than 4 colors",
      "requires at least one pixel",
  };
  for (const char* ending : kEndings) {
    if (err.find(ending) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"rfconv"};
  int scale = 1;
  int border = 0;
  bool quiet = false;  // -q: no Output line
  if (size > 0) {
    const uint8_t selector = data[size - 1];
    const bool png = (selector & 0xE0) == 0xE0;
    args.push_back(png ? std::string("-fn") : std::string("-f") + "sgcp"[selector & 3]);
    const size_t count = std::min<size_t>((selector >> 2) & 7, size - 1);
    const uint8_t* p = data + size - 1 - count;
    const uint8_t* end = data + size - 1;
    while (p < end) {
      const uint8_t b = *p++;
      if (b >= kRawOption) {
        const size_t n = std::min<size_t>(b & 7, static_cast<size_t>(end - p));
        std::string option = "-" + std::string(reinterpret_cast<const char*>(p), n);
        p += n;
        // -d<folder> would write files of its own into a folder: the run here is the one of standard input.
        if (option.size() > 2 && option[1] == 'd') continue;
        if (option == "-q") quiet = true;
        if (option.size() > 1 && (option[1] == 's' || option[1] == 'b')) scale = border = 9;
        args.push_back(option);
      } else {
        const Choice& c = kChoices[b % kChoiceCount];
        scale = std::max(scale, c.scale);
        border = std::max(border, c.border);
        args.push_back(c.option);
      }
    }
  }
  if (size >= 12) {
    // Only a file that holds all its rows is converted; a huge header on a short file is the loader's
    // business and cheap.
    const long long w = be16_signed(data + 6);
    const long long h = be16_signed(data + 8);
    const long long depth = be16_signed(data + 10);
    const long long rows = h * ((w * depth + 15) / 16 * 2);
    const long long longest = std::max(w, h) * scale + 2 * border;
    const long long shortest = std::min(w, h) * scale + 2 * border;
    const bool whole = static_cast<long long>(size) >= 16 + rows;
    if (w >= 0 && h >= 0 && (depth == 1 || depth == 2) && whole && longest * shortest > kMaxPixels) return 0;
  }

  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size),
                        std::ios::in | std::ios::binary);
  fuzz::CountingBuf image;  // the image is not looked at, only counted
  std::ostream out(&image);
  std::ostringstream err;
  const int status = rfconv::run(args, in, out, err);
  const std::string_view messages = err.view();
  if (status == 0 && (image.count() == 0 || (!quiet && messages.find("Output") == std::string_view::npos))) {
    std::abort();
  }
  if (status == 1 && !says_why(messages)) std::abort();  // a failure always says why
  if (status != 0 && status != 1) std::abort();
  return 0;
}

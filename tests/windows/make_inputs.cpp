// Writes the random inputs that tests/windows/check.sh gives both builds: measurement files of every version
// (random_measurement), a few of them cut short, and raster files of random sizes, depths and pixels, a
// few of them cut short or with a bad header, and binary-26x10.ras, whose bytes a text stream would change;
// beside the folder, in limits/, dumps at the largest sides.
// The same seed gives the same files.
// Usage: windows_inputs <folder> <count> [seed]
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "tests/support/random_measurement.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::cerr << "Usage: windows_inputs <folder> <count> [seed]\n";
    return 2;
  }
  const std::string folder = argv[1];
  const int count = std::atoi(argv[2]);
  const auto seed = static_cast<uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1);
  std::filesystem::create_directories(folder);
  const std::string limits = folder + "/../limits";
  std::filesystem::create_directories(limits);
  std::mt19937 random(seed);
  auto draw = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  for (int i = 0; i < count; ++i) {
    const int version = i % 5;
    std::string bytes = kvtest::random_measurement(seed * 1000 + static_cast<uint32_t>(i), version).bytes;
    // One in four cut somewhere: the messages of a damaged file.
    const bool cut = i % 4 == 3;
    if (cut) bytes.resize(static_cast<size_t>(draw(0, static_cast<long>(bytes.size()) - 1)));
    kvtest::write_file(
        folder + "/m" + std::to_string(i) + "-v" + std::to_string(version) + (cut ? "-cut" : "") + ".mf",
        bytes);
  }
  for (int i = 0; i < count; ++i) {
    const int depth = static_cast<int>(draw(1, 2));
    const long width = draw(0, 300), height = draw(0, 200);
    const long stripe = draw(1, 40);
    const bool noise = i % 3 == 0;
    kvtest::RasterFile file(width, height, depth, [&](long x, long y) {
      return noise ? static_cast<unsigned>(draw(0, 3)) : static_cast<unsigned>((x / stripe + y / 7) % 4);
    });
    file.version = draw(0, 3);
    std::string name = "r" + std::to_string(i) + "-" + std::to_string(width) + "x" + std::to_string(height) +
                       "-d" + std::to_string(depth);
    long limit = -1;
    if (i % 7 == 6) {
      limit = draw(0, static_cast<long>(file.bytes().size()) - 1);
      name += "-cut";
    } else if (i % 11 == 10) {
      file.magic = 0x610A5927;
      name += "-bad";
    }
    kvtest::write_file(folder + "/" + name + ".ras", file.bytes(limit));
  }
  // Bytes that a text stream would change: 0x1A (the end of a text file on Windows), CR LF and LF, in the
  // rows and, as 26 x 10 pixels, in a GIF's header.
  std::string binary = kvtest::raster_header(26, 10, 2);
  for (int row = 0; row < 10; ++row) binary += std::string("\x1A\x0D\x0A\x1A\x0D\x0A\x1A\x00", 8);
  kvtest::write_file(folder + "/binary-26x10.ras", binary);
  // The sides at their limits, where sizes pass what 32 bits hold once multiplied (a long has 32 bits on
  // Windows): a dump as wide as a raster file can be, one as high, and a header that claims both.
  kvtest::write_file(limits + "/wide-32767x2-d2.ras", kvtest::RasterFile(32767, 2, 2, [](long x, long y) {
                                                        return static_cast<unsigned>(x / 5 + y);
                                                      }).bytes());
  kvtest::write_file(limits + "/tall-3x32767-d1.ras", kvtest::RasterFile(3, 32767, 1, [](long x, long y) {
                                                        return static_cast<unsigned>(x + y / 3);
                                                      }).bytes());
  kvtest::write_file(limits + "/claims-32767x32767-d2.ras", kvtest::raster_header(32767, 32767, 2));
  return 0;
}

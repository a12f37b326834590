// Writes random measurement files for the Python module's tests: structurally valid files of every
// version (in turn), drawn from consecutive seeds, named <folder>/<prefix><seed>.mf.
// Usage: kv_make_measurements folder count [first-seed [prefix]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/random_measurement.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage : %s folder count [first-seed [prefix]]\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const long first = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
  const std::string prefix = argc > 4 ? argv[4] : "random-";
  for (long k = 0; k < count; ++k) {
    const auto seed = static_cast<uint32_t>(first + k);
    const kvtest::RandomMeasurement file = kvtest::random_measurement(seed, static_cast<int>(seed % 5));
    const std::string path = folder + "/" + prefix + std::to_string(seed) + ".mf";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s : Cannot create\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

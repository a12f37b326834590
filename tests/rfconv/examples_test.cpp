// The example screen dumps: each one converts to every format, and to the raster format unchanged.
#include <filesystem>

#include "tests/rfconv/pictures.h"

namespace {

using namespace rfconvtest;

// Converts every dump to three formats with turning, scaling and a border, which must merely
// succeed, and then once to the raster format with no other option. That last run changes nothing,
// so its output can be compared with the input itself.
TEST(Examples, EveryDumpConvertsToEveryFormat) {
  size_t dumps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kvtest::source_path("examples"))) {
    if (entry.path().extension() != ".ras") continue;
    ++dumps;
    SCOPED_TRACE(entry.path().string());
    const std::string input = kvtest::read_file(entry.path().string());
    for (const char* format : {"-fg", "-fp", "-fs"}) {
      kvtest::RunResult r = convert({format, "-r", "-s2:2", "-b1:1"}, input);
      EXPECT_EQ(r.status, 0) << format << ": " << r.err;
    }
    kvtest::RunResult r = convert({"-fc"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, input);
  }
  // Without this floor the test would pass with nothing checked if the directory held no .ras
  // files.
  EXPECT_GE(dumps, 4u);
}

}  // namespace

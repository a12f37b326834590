// The example screen dumps: each one converts to every format, and to the raster format unchanged; and
// their conversions stay byte for byte what they have been (GIF's decoders would read a different but
// valid code stream, so its bytes are held here too).
#include <cstdint>
#include <filesystem>

#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// Runs the dumps in the examples directory through the converter in two ways. The first test takes
// each .ras file it finds and asks for exit status 0, and for an exact copy where -fc is the one
// option. The second names its dumps and options and holds each output to a recorded length and
// hash, so a change in scaling, turning, borders or encoding shows there even if the new output is
// still valid.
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
  // An empty directory would pass the loop without a single check, so at least four dumps must
  // have been seen.
  EXPECT_GE(dumps, 4u);
}

// FNV-1a, 64 bits.
uint64_t fingerprint(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The product
  // wraps modulo 2^64, as the hash requires.
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return h;
}

TEST(Examples, ConversionsStayByteForByte) {
  struct Case {
    const char* dump;
    std::vector<std::string> args;
    size_t size;
    uint64_t fingerprint;
  } cases[] = {
      {"timing-720x350-d2.ras", {"-fg"}, 9663, 0x6198fb843553ba9d},
      {"timing-720x350-d2.ras", {"-fp"}, 17060, 0x1ba4d803792bec1d},
      {"timing-720x350-d2.ras", {"-fs"}, 252800, 0x5f0f6cb32c601306},
      {"timing-720x350-d2.ras", {"-fc", "-s3:2", "-b1"}, 379416, 0xca8bc1ed75ba7dde},
      {"timing-720x350-d2.ras", {"-fg", "-r", "-s2:3", "-b2"}, 74218, 0x2493b26e602a9603},
      {"timing-720x350-d2.ras", {"-fg", "-p3=9", "-b1"}, 12140, 0xeac23ca1abd2ae21},
      {"timing-720x350-d2.ras", {"-fp", "-p3=200", "-r"}, 63768, 0x115fbd9677986be7},
      {"timing-720x350-d2.ras", {"-fs", "-i", "-s5:1", "-b1:1"}, 1268704, 0x7165e366e42995a2},
      {"timing-640x480-d1.ras", {"-fg"}, 9329, 0xc2375d4f95f7350c},
      {"timing-640x480-d1.ras", {"-fs", "-s3:3"}, 345632, 0xfd17da06615bfc2d},
      {"timing-640x480-d1.ras", {"-fp", "-b3:2"}, 13235, 0xe6ef0535a7ec20b0},
      {"timing-640x480-d1.ras", {"-fc", "-r", "-i"}, 76816, 0x36de8b02a47a93eb},
  };
  for (const Case& c : cases) {
    std::string what = c.dump;
    for (const std::string& a : c.args) what += " " + a;
    SCOPED_TRACE(what);
    const std::string input = kvtest::read_file(kvtest::source_path("examples") + "/" + c.dump);
    kvtest::RunResult r = convert(c.args, input);
    // A failed run ends the whole test here, while a wrong length or hash lets the remaining cases
    // run.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), c.size);
    EXPECT_EQ(fingerprint(r.out), c.fingerprint);
  }
}

}  // namespace

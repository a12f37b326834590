// Damaged and hostile raster files: every cut of every dump, seeded byte changes, headers that claim huge
// images, and an output that cannot be written. Each run ends with an image and status 0, or with its
// message and status 1 (255 when the output cannot be closed), and takes memory for what the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "programs/rfconv/rfconv.h"
#include "tests/support/hardening.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace {

constexpr size_t kHeaderBytes = 16;

kvtest::RunResult convert_view(const std::vector<std::string>& options, std::string_view bytes) {
  std::vector<std::string> args{"rfconv"};
  args.insert(args.end(), options.begin(), options.end());
  return kvtest::run_on_view(rfconv::run, args, bytes);
}

// The messages a failed conversion may end with.
bool documented_failure(const std::string& message) {
  static const char* const kMessages[] = {
      "<stdin> : No KV6040/6045 raster file",
      "Corvina raster file should have a depth of 1 or 2",
      "<stdin> : Bad image size",
      "<stdin> : Premature EOF",
      "Output image too large",
      "The GIF image requires more than 16 colors",
      "Corvina image requires more than 4 colors",
  };
  for (const char* m : kMessages) {
    if (message == m) return true;
  }
  return false;
}

class Dumps : public testing::TestWithParam<std::string> {};

// Cut anywhere, a dump is refused before any output: too short for its magic it is no raster file, else
// its end is premature, reported after the "Input :" line once the four header words are there.
TEST_P(Dumps, EveryCutEndsInItsMessageWithoutOutput) {
  const std::string bytes = kvtest::dump_bytes(GetParam());
  const std::string_view file = bytes;
  ASSERT_EQ(convert_view({}, file).status, 0);
  for (const char* rotate : {"-f", "-r"}) {
    for (size_t cut : kvtest::cut_offsets(file)) {
      const kvtest::RunResult r = convert_view({rotate}, file.substr(0, cut));
      const std::vector<std::string> lines = kvtest::message_lines(r.err);
      const size_t input_lines = cut >= 12 ? 1 : 0;
      ASSERT_EQ(r.status, 1) << rotate << " cut " << cut;
      ASSERT_TRUE(r.out.empty()) << rotate << " cut " << cut;
      ASSERT_EQ(lines.size(), input_lines + 1) << rotate << " cut " << cut << "\n" << r.err;
      ASSERT_TRUE(input_lines == 0 || lines[0].starts_with("Input : Version ")) << cut;
      ASSERT_EQ(lines.back(), cut < 4 ? "<stdin> : No KV6040/6045 raster file" : "<stdin> : Premature EOF")
          << rotate << " cut " << cut;
    }
  }
}

// A read that fails after n bytes, for every n across the dump: the read error, status 1, no output; the
// "Input :" line before it once the whole header has arrived.
TEST_P(Dumps, AReadErrorAnywhereEndsInItsMessageWithoutOutput) {
  const std::string bytes = kvtest::dump_bytes(GetParam());
  for (const char* rotate : {"-f", "-r"}) {
    for (size_t n : kvtest::cut_offsets(bytes)) {
      const kvtest::RunResult r = kvtest::run_on_failing(rfconv::run, {"rfconv", rotate}, bytes, n);
      const std::vector<std::string> lines = kvtest::message_lines(r.err);
      ASSERT_EQ(r.status, 1) << rotate << " read error at " << n;
      ASSERT_TRUE(r.out.empty()) << rotate << " read error at " << n;
      ASSERT_EQ(lines.size(), n >= kHeaderBytes ? 2u : 1u) << rotate << " read error at " << n << "\n"
                                                           << r.err;
      ASSERT_TRUE(lines.size() == 1 || lines[0].starts_with("Input : Version ")) << n;
      ASSERT_EQ(lines.back(), "<stdin> : Read error") << rotate << " read error at " << n;
    }
  }
}

// Bytes changed anywhere (half of them in the header): every run converts, its "Output" line last, or
// ends with one of its messages and writes nothing.
TEST_P(Dumps, ChangedBytesConvertOrEndInTheirMessage) {
  const std::vector<std::vector<std::string>> option_sets = {
      {"-fg"}, {"-fp", "-r", "-s2"}, {"-fs", "-b1:1", "-p1=3"}, {"-fc", "-i"}, {"-fg", "-p3=200"}};
  const std::string bytes = kvtest::dump_bytes(GetParam());
  std::mt19937 rng(6040);
  const int files = bytes.size() > 4096 ? 12 : 60;
  for (int k = 0; k < files; ++k) {
    const std::string file = kvtest::damaged(bytes, rng, 1 + k % 6, kHeaderBytes);
    for (const auto& options : option_sets) {
      const kvtest::RunResult r = convert_view(options, file);
      const std::vector<std::string> lines = kvtest::message_lines(r.err);
      ASSERT_FALSE(lines.empty());
      if (r.status == 0) {
        EXPECT_TRUE(lines.back().starts_with("Output")) << r.err;
        EXPECT_FALSE(r.out.empty());
      } else {
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(documented_failure(lines.back())) << r.err;
        EXPECT_TRUE(r.out.empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, Dumps, testing::ValuesIn(kvtest::dump_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return kvtest::dump_label(p.param);
                         });

// Runs of the built rfconv.
class Executable : public kvtest::Executable {
 protected:
  Executable() : kvtest::Executable("rfconv") {}
};

// A header that claims 32767 x 32767 pixels (256 MiB of rows at depth 2) ends at once with the premature
// end and takes memory only for the bytes the file holds: as little as a tiny dump takes when the header
// is alone, and about the rows present when a few megabytes of them follow. Outside the sanitizer builds
// the runs also keep within an address space of 64 MiB.
TEST_F(Executable, HugeHeadersTakeMemoryForTheBytesPresent) {
  const std::string tiny = file("tiny.ras", kvtest::RasterFile(8, 8, 2).bytes());
  struct Claim {
    const char* name;
    int depth;
    size_t row_bytes;
  };
  for (const Claim& c :
       {Claim{"header alone", 2, 0}, Claim{"depth 1", 1, 0}, Claim{"4 MiB of rows", 2, 4 << 20}}) {
    const std::string path = file("huge.ras", "");
    kvtest::write_claiming_file(path, kvtest::raster_header(32767, 32767, c.depth), c.row_bytes);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"-r"}, {path}, {"-r", path}, {"-fs", "-r", "-s9:9", "-b9:9", path}}) {
      const bool on_stdin = args.empty() || args.back() != path;
      SCOPED_TRACE(testing::Message()
                   << c.name << ", " << (on_stdin ? "stdin" : "file") << ", " << args.size() << " arguments");
      const long baseline = kvtest::run_child("rfconv", {tiny}, "/dev/null", "/dev/null", 64).peak_rss_kb;
      ASSERT_GT(baseline, 0);
      const kvtest::Child child = kvtest::run_child("rfconv", args, path, "/dev/null", 64);
      EXPECT_EQ(child.status, 1) << child.err;
      const std::vector<std::string> lines = kvtest::message_lines(child.err);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), (on_stdin ? std::string("<stdin>") : path) + " : Premature EOF");
      EXPECT_LT(child.peak_rss_kb, baseline + 8 * 1024 + 3 * static_cast<long>(c.row_bytes / 1024));
    }
  }
}

// An output that cannot take the image: the conversion runs and the close fails, status 255 with the write
// error named, whether the output is named or is standard output.
TEST_F(Executable, OutputOnAFullDeviceEndsWith255) {
  const std::string dump = file("full.ras", kvtest::RasterFile(640, 350, 2, [](long x, long y) {
                                              return static_cast<unsigned>(x ^ y);
                                            }).bytes());
  for (const char* format : {"-fg", "-fp", "-fs", "-fc", "-fn"}) {
    SCOPED_TRACE(format);
    const kvtest::Child named =
        kvtest::run_child("rfconv", {format, dump, "/dev/full"}, "/dev/null", "/dev/null");
    EXPECT_EQ(named.status, 255) << named.err;
    EXPECT_EQ(kvtest::message_lines(named.err).back(), "/dev/full : Write error");
    const kvtest::Child std_out = kvtest::run_child("rfconv", {format}, dump, "/dev/full");
    EXPECT_EQ(std_out.status, 255) << std_out.err;
    EXPECT_EQ(kvtest::message_lines(std_out.err).back(), "<stdout> : Write error");
  }
}

// A write that fails part way (the disk full): status 255 with the write error named; a file that the run
// created does not stay, one that was there before is left, with what the writer wrote before the failure.
TEST_F(Executable, AFailedWriteRemovesOnlyTheFileTheRunCreated) {
  // Pixels from a hash of the place, which no format packs into few bytes.
  const std::string dump = file("cut-short.ras", kvtest::RasterFile(640, 350, 2, [](long x, long y) {
                                                   auto h = static_cast<uint32_t>(x) * 2654435761u ^
                                                            static_cast<uint32_t>(y) * 40503u;
                                                   h ^= h >> 15;
                                                   h *= 0x2C1B3C6Du;
                                                   return (h ^ h >> 12) >> 30;
                                                 }).bytes());
  const std::string out = kvtest::temp_path("cut-short.img");
  constexpr long kRoom = 8192;  // bytes a file may take; every format's image is larger
  for (const char* format : {"-fg", "-fp", "-fs", "-fc", "-fn"}) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(format) + (existed ? ", the output there" : ", no output"));
      std::filesystem::remove(out);
      if (existed) kvtest::write_file(out, "precious\n");
      const kvtest::Child child =
          kvtest::run_child("rfconv", {format, dump, out}, "/dev/null", "/dev/null", 0, kRoom);
      EXPECT_EQ(child.status, 255) << child.err;
      EXPECT_EQ(kvtest::message_lines(child.err).back(), out + " : Write error");
      EXPECT_EQ(std::filesystem::exists(out), existed);
    }
  }
  std::filesystem::remove(out);
}

}  // namespace

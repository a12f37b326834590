// Damaged and hostile raster files on every printer: every cut of every dump, seeded byte changes, headers
// that claim huge images, and a printer stream that cannot take the bytes. Each run ends with status 0
// after a complete print, 255 after a load error with its message, or 1 after a print that failed with
// its message, and takes memory for what the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kvfile/printer/printer_table.h"
#include "programs/rfprint/rfprint.h"
#include "tests/support/hardening.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace {

constexpr size_t kHeaderBytes = 16;

std::vector<std::string> printers() {
  std::vector<std::string> names;
  for (const kvfile::Medium& m : kvfile::media()) {
    if (m.set_up != nullptr) names.push_back(m.name);
  }
  return names;
}

kvtest::RunResult print_view(const std::string& medium, std::string_view bytes) {
  return kvtest::run_on_view(rfprint::run, {"rfprint", "-p" + medium}, bytes);
}

bool load_failure(const std::string& message) {
  for (const char* m : {"No KV6040/6045 raster file", "Corvina raster file should have a depth of 1 or 2",
                        "Bad image size", "Premature EOF"}) {
    if (message == m) return true;
  }
  return false;
}

class Dumps : public testing::TestWithParam<std::string> {};

// Cut anywhere, a dump fails to load: no printer byte is sent, the message says why, status 255. A
// cut never reaches the printer, so one printer is enough.
TEST_P(Dumps, EveryCutEndsInItsLoadMessage) {
  const std::string bytes = kvtest::dump_bytes(GetParam());
  const std::string_view file = bytes;
  ASSERT_EQ(print_view("HPLaserJetII", file).status, 0);
  for (size_t cut : kvtest::cut_offsets(file)) {
    const kvtest::RunResult r = print_view("HPLaserJetII", file.substr(0, cut));
    ASSERT_EQ(r.status, 255) << "cut " << cut;
    ASSERT_TRUE(r.out.empty()) << "cut " << cut;
    ASSERT_EQ(kvtest::message_lines(r.err),
              std::vector<std::string>{cut < 4 ? "No KV6040/6045 raster file" : "Premature EOF"})
        << "cut " << cut;
  }
}

// A read that fails after n bytes, for every n across the dump: the read error naming the input, status
// 255, no printer byte.
TEST_P(Dumps, AReadErrorAnywhereEndsInItsMessage) {
  const std::string bytes = kvtest::dump_bytes(GetParam());
  for (size_t n : kvtest::cut_offsets(bytes)) {
    const kvtest::RunResult r = kvtest::run_on_failing(rfprint::run, {"rfprint", "-pHPLaserJetII"}, bytes, n);
    ASSERT_EQ(r.status, 255) << "read error at " << n;
    ASSERT_TRUE(r.out.empty()) << "read error at " << n;
    ASSERT_EQ(kvtest::message_lines(r.err), std::vector<std::string>{"<stdin> : Read error"})
        << "read error at " << n;
  }
}

// Bytes changed anywhere (half of them in the header), on every printer: a complete print with no
// message, or a load error, or a print too large for the printer's 16-bit geometry.
TEST_P(Dumps, ChangedBytesPrintOrEndInTheirMessage) {
  const std::string bytes = kvtest::dump_bytes(GetParam());
  std::mt19937 rng(6045);
  const int files = bytes.size() > 4096 ? 3 : 24;
  for (int k = 0; k < files; ++k) {
    const std::string file = kvtest::damaged(bytes, rng, 1 + k % 6, kHeaderBytes);
    for (const std::string& medium : printers()) {
      const kvtest::RunResult r = print_view(medium, file);
      const std::vector<std::string> lines = kvtest::message_lines(r.err);
      if (r.status == 0) {
        EXPECT_TRUE(lines.empty()) << medium << ": " << r.err;
      } else if (r.status == 255) {
        ASSERT_EQ(lines.size(), 1u) << medium << ": " << r.err;
        EXPECT_TRUE(load_failure(lines[0])) << medium << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
      } else {
        ASSERT_EQ(r.status, 1) << medium << ": " << r.err;
        EXPECT_EQ(lines, std::vector<std::string>{"PrinterSetGeometry : image too large"}) << medium;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, Dumps, testing::ValuesIn(kvtest::dump_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return kvtest::dump_label(p.param);
                         });

// Runs of the built rfprint.
class Executable : public kvtest::Executable {
 protected:
  Executable() : kvtest::Executable("rfprint") {}
};

// A header that claims 32767 x 32767 pixels (256 MiB of rows at depth 2) fails at once with the premature
// end, status 255, taking memory only for the bytes the file holds. Outside the sanitizer builds the runs
// also keep within an address space of 64 MiB.
TEST_F(Executable, HugeHeadersTakeMemoryForTheBytesPresent) {
  const std::string tiny = file("tiny.ras", kvtest::RasterFile(8, 8, 2).bytes());
  for (size_t row_bytes : {size_t{0}, size_t{4} << 20}) {
    const std::string path = file("huge.ras", "");
    kvtest::write_claiming_file(path, kvtest::raster_header(32767, 32767, 2), row_bytes);
    for (bool on_stdin : {true, false}) {
      SCOPED_TRACE(testing::Message() << row_bytes << " bytes of rows, " << (on_stdin ? "stdin" : "file"));
      const std::vector<std::string> args = on_stdin ? std::vector<std::string>{"-pPostscript_75dpi"}
                                                     : std::vector<std::string>{"-pCitoh1550", path};
      const long baseline =
          kvtest::run_child("rfprint", {"-pHPLaserJetII", tiny}, "/dev/null", "/dev/null", 64).peak_rss_kb;
      ASSERT_GT(baseline, 0);
      const kvtest::Child child = kvtest::run_child("rfprint", args, path, "/dev/null", 64);
      EXPECT_EQ(child.status, 255) << child.err;
      EXPECT_EQ(kvtest::message_lines(child.err), std::vector<std::string>{"Premature EOF"});
      EXPECT_LT(child.peak_rss_kb, baseline + 8 * 1024 + 3 * static_cast<long>(row_bytes / 1024));
    }
  }
}

// A printer stream on a full device: the print fails, says so and ends with status 1, whether the
// stream is a named file or standard output.
TEST_F(Executable, PrinterOnAFullDeviceEndsWith1) {
  const std::string dump = file("full.ras", kvtest::RasterFile(640, 350, 2, [](long x, long y) {
                                              return static_cast<unsigned>(x ^ y);
                                            }).bytes());
  for (const char* medium : {"HPLaserJetII", "EpsonFX85_120dpi", "Postscript_150dpi", "Diconix150"}) {
    SCOPED_TRACE(medium);
    const std::string option = std::string("-p") + medium;
    const kvtest::Child named =
        kvtest::run_child("rfprint", {option, dump, "/dev/full"}, "/dev/null", "/dev/null");
    EXPECT_EQ(named.status, 1) << named.err;
    EXPECT_FALSE(kvtest::message_lines(named.err).empty());
    const kvtest::Child std_out = kvtest::run_child("rfprint", {option, dump}, "/dev/null", "/dev/full");
    EXPECT_EQ(std_out.status, 1) << std_out.err;
    EXPECT_FALSE(kvtest::message_lines(std_out.err).empty());
  }
}

}  // namespace

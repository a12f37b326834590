// Damaged and hostile measurement files: the example files and random files of every version cut at
// every byte and with seeded byte changes, under every section selection, and section offsets far beyond
// the end of the file. Each run ends with a listing and status 0, or with its message and status 1, and
// takes memory for what the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "programs/mfprint/mfprint.h"
#include "tests/support/hardening.h"
#include "tests/support/measurement_builder.h"
#include "tests/support/random_measurement.h"

namespace {

const std::vector<std::vector<std::string>> kSelections = {{},      {"-ph"},  {"-pn"}, {"-pr"},
                                                           {"-ps"}, {"-pnr"}, {"-p"}};

struct File {
  std::string name;
  std::string bytes;
};

// The example files and, for every version, the smallest of a few random files with all record families
// (random files of every version are cut at every byte under -p by their own tests).
std::vector<File> files() {
  std::vector<File> all;
  for (const auto& entry : std::filesystem::directory_iterator(kvtest::source_path("examples"))) {
    if (entry.path().extension() == ".mf") {
      all.push_back({entry.path().filename().string(), kvtest::read_file(entry.path().string())});
    }
  }
  for (int version = 0; version <= 4; ++version) {
    std::string smallest;
    for (uint32_t k = 0; k < 6; ++k) {
      std::string bytes =
          kvtest::random_measurement(9000 + 100 * static_cast<uint32_t>(version) + k, version).bytes;
      if (smallest.empty() || bytes.size() < smallest.size()) smallest = bytes;
    }
    all.push_back({"random version " + std::to_string(version), smallest});
  }
  return all;
}

kvtest::RunResult list_view(const std::vector<std::string>& options, std::string_view bytes) {
  std::vector<std::string> args{"mfprint"};
  args.insert(args.end(), options.begin(), options.end());
  return kvtest::run_on_view(mfprint::run, args, bytes);
}

std::string shown(const std::vector<std::string>& options) {
  return options.empty() ? "(no option)" : options[0];
}

class Files : public testing::TestWithParam<std::string> {};
class Examples : public testing::TestWithParam<std::string> {};

File file_named(const std::string& name) {
  for (File& f : files()) {
    if (f.name == name) return f;
  }
  return {};
}

std::vector<std::string> file_names(bool examples_only) {
  std::vector<std::string> names;
  for (const File& f : files()) {
    if (!examples_only || f.name.ends_with(".mf")) names.push_back(f.name);
  }
  return names;
}

// Cut anywhere, under every selection: the listing of the whole file when the cut lies past what the
// selection reads, else the listing up to the cut and the premature end.
TEST_P(Examples, EveryCutListsOrEndsInPrematureEof) {
  const File file = file_named(GetParam());
  const std::string_view bytes = file.bytes;
  ASSERT_FALSE(bytes.empty());
  for (const auto& selection : kSelections) {
    const kvtest::RunResult whole = list_view(selection, bytes);
    ASSERT_EQ(whole.status, 0) << shown(selection) << ": " << whole.err;
    for (size_t cut : kvtest::field_cut_offsets(bytes.size())) {
      const kvtest::RunResult r = list_view(selection, bytes.substr(0, cut));
      if (r.status == 0) {
        ASSERT_EQ(r.out, whole.out) << shown(selection) << " cut " << cut;
        continue;
      }
      ASSERT_EQ(r.status, 1) << shown(selection) << " cut " << cut;
      ASSERT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n") << shown(selection) << " cut " << cut;
      ASSERT_TRUE(whole.out.starts_with(r.out)) << shown(selection) << " cut " << cut;
    }
  }
}

// A read that fails after n bytes, for every n across the file, under -p (which reads it all): the listing
// up to that byte as a cut there lists it, then the read error, status 1; or, where the listing never
// reads byte n, the whole listing.
TEST_P(Examples, AReadErrorAnywhereEndsInItsMessage) {
  const File file = file_named(GetParam());
  const std::string_view bytes = file.bytes;
  for (size_t n : kvtest::field_cut_offsets(bytes.size())) {
    const kvtest::RunResult cut = list_view({"-p"}, bytes.substr(0, n));
    const kvtest::RunResult r = kvtest::run_on_failing(mfprint::run, {"mfprint", "-p"}, bytes, n);
    ASSERT_EQ(r.out, cut.out) << "read error at " << n;
    ASSERT_EQ(r.status, cut.status) << "read error at " << n;
    ASSERT_EQ(kvtest::messages(r.err), cut.status == 0 ? "" : "<stdin> : Read error\n")
        << "read error at " << n;
  }
}

// The messages a listing of a damaged file may end with.
bool documented_failure(const std::string& messages) {
  for (const char* m :
       {"<stdin> : Premature EOF\n", "Unexpected I/O error\n", "<stdin> : Bad file identification\n",
        "<stdin> : Bad version number\n", "<stdin> : Bad time stamp prefix\n"}) {
    if (messages == m) return true;
  }
  return false;
}

// Bytes changed anywhere (half of them in the header, where the version and the offsets are), under every
// selection: a listing with no message, or the listing so far and one of the messages.
TEST_P(Files, ChangedBytesListOrEndInTheirMessage) {
  const File file = file_named(GetParam());
  std::mt19937 rng(6045);
  for (int k = 0; k < 40; ++k) {
    const std::string damaged = kvtest::damaged(file.bytes, rng, 1 + k % 6, kvtest::kHeaderSize);
    for (const auto& selection : kSelections) {
      const kvtest::RunResult r = list_view(selection, damaged);
      ASSERT_TRUE(r.out.starts_with(kvtest::kHeadings)) << shown(selection);
      if (r.status == 0) {
        EXPECT_EQ(kvtest::messages(r.err), "") << shown(selection);
      } else {
        ASSERT_EQ(r.status, 1) << shown(selection);
        EXPECT_TRUE(documented_failure(kvtest::messages(r.err))) << shown(selection) << ": " << r.err;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, Examples, testing::ValuesIn(file_names(true)),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return kvtest::dump_label(p.param);
                         });
INSTANTIATE_TEST_SUITE_P(Damaged, Files, testing::ValuesIn(file_names(false)),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return kvtest::dump_label(p.param);
                         });

// A header whose section offsets lie far beyond the end of its file: the skip reads to the end and stops
// there with the premature end, in memory that does not grow with the offset. The run of the built
// program is measured against a run on a header alone; outside the sanitizer builds it also keeps within
// an address space of 64 MiB.
TEST(HostileMeasurementFiles, OffsetsBeyondTheEndTakeNoMemory) {
  ASSERT_TRUE(std::filesystem::exists(kvtest::bin_dir() + "/mfprint"))
      << "not built in " << kvtest::bin_dir();
  const std::string plain_path = kvtest::temp_path("plain.mf");
  const std::string hostile_path = kvtest::temp_path("far.mf");
  kvtest::MeasurementBuilder plain;
  plain.header({});
  kvtest::write_file(plain_path, plain.bytes());

  struct Case {
    const char* selection;
    size_t at;  // which offset of the header
  };
  for (uint32_t offset : {0xFFFFFFF0u, 0x7FFFFFFFu, 0x00100000u}) {
    for (const Case& c : {Case{"-pn", kvtest::kOffsetNewMeasAt}, Case{"-pr", kvtest::kOffsetRefMeasAt},
                          Case{"-ps", kvtest::kOffsetSettingsAt}}) {
      SCOPED_TRACE(testing::Message() << c.selection << " at " << offset);
      kvtest::MeasurementBuilder b;
      b.header({}).patch_u32(c.at, offset).fill(64, 0xA5);
      kvtest::write_file(hostile_path, b.bytes());

      const kvtest::RunResult in_process = kvtest::list(b.bytes(), {c.selection});
      EXPECT_EQ(in_process.status, 1);
      EXPECT_EQ(kvtest::messages(in_process.err), "<stdin> : Premature EOF\n");

      for (bool on_stdin : {true, false}) {
        const long baseline =
            kvtest::run_child("mfprint", {"-p", plain_path}, "/dev/null", "/dev/null", 64).peak_rss_kb;
        ASSERT_GT(baseline, 0);
        const std::vector<std::string> args = on_stdin ? std::vector<std::string>{c.selection}
                                                       : std::vector<std::string>{c.selection, hostile_path};
        const kvtest::Child child = kvtest::run_child("mfprint", args, hostile_path, "/dev/null", 64);
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(kvtest::message_lines(child.err),
                  std::vector<std::string>{(on_stdin ? std::string("<stdin>") : hostile_path) +
                                           " : Premature EOF"});
        EXPECT_LT(child.peak_rss_kb, baseline + 4 * 1024);
      }
    }
  }
  std::filesystem::remove(plain_path);
  std::filesystem::remove(hostile_path);
}

}  // namespace

// Random measurement files of every version, all record families in them: each lists with -p to its last
// byte, line for line as the generator laid it out, and each cut of it ends in "Premature EOF" with a
// listing that the whole one begins with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/measurement_builder.h"
#include "tests/support/random_measurement.h"

namespace {

constexpr int kFilesPerVersion = 40;

// The lines of the listing that begin with an offset.
std::vector<std::string> named_lines(const std::string& listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    if (end > start && listing[start] != ' ') lines.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The line carries the offset, the indentation and the name, and after the name blanks, the contents (a
// name that reaches the contents column) or nothing.
bool begins_with(const std::string& line, const std::string& start) {
  return line.starts_with(start) &&
         (line.size() == start.size() || line[start.size()] == ' ' || start.size() >= 28);
}

uint32_t seed_of(int version, int k) {
  return static_cast<uint32_t>(1000 * version + k);
}

// One suite per file version.
class RandomFiles : public testing::TestWithParam<int> {};

TEST_P(RandomFiles, ListToTheirLastByteLineForLine) {
  const int version = GetParam();
  for (int k = 0; k < kFilesPerVersion; ++k) {
    kvtest::RandomMeasurement file = kvtest::random_measurement(seed_of(version, k), version);
    SCOPED_TRACE(testing::Message() << "seed " << seed_of(version, k));
    kvtest::RunResult r = kvtest::list(file.bytes, {"-p"});
    ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
    EXPECT_EQ(kvtest::messages(r.err), "");
    EXPECT_TRUE(r.out.ends_with("\n\n"));
    std::vector<std::string> lines = named_lines(kvtest::body(r.out));
    ASSERT_EQ(lines.size(), file.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(begins_with(lines[i], kvtest::line_start(file.lines[i])))
          << "line " << i << ":\n"
          << lines[i] << "\nexpected to begin with\n"
          << kvtest::line_start(file.lines[i]);
    }
  }
}

// The reader needs every byte: the file without its last byte, and any shorter cut, ends the listing with
// the message, keeping what was listed up to there. Each cut is listed whole, so the smallest of a few
// files is cut.
TEST_P(RandomFiles, EveryCutEndsInPrematureEof) {
  const int version = GetParam();
  kvtest::RandomMeasurement file = kvtest::random_measurement(seed_of(version, 0), version);
  for (int k = 1; k < 10; ++k) {
    kvtest::RandomMeasurement other = kvtest::random_measurement(seed_of(version, k), version);
    if (other.bytes.size() < file.bytes.size()) file = other;
  }
  kvtest::RunResult whole = kvtest::list(file.bytes, {"-p"});
  ASSERT_EQ(whole.status, 0) << kvtest::messages(whole.err);
  for (size_t cut = 0; cut < file.bytes.size(); ++cut) {
    kvtest::RunResult r = kvtest::list(file.bytes.substr(0, cut), {"-p"});
    SCOPED_TRACE(testing::Message() << "cut " << cut << " of " << file.bytes.size());
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n");
    ASSERT_TRUE(whole.out.starts_with(r.out));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RandomFiles, testing::Range(0, 5));

}  // namespace

// A read that fails after n bytes, for every n across each example file, converted to JSON (which reads
// the whole file): the run ends as a file cut there ends, with the read error for its message and nothing
// written; where the run never reads byte n, it converts as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/mfconv/mfconv.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

class Examples : public testing::TestWithParam<std::string> {};

TEST_P(Examples, AReadErrorAnywhereEndsInItsMessageWithNoOutput) {
  const std::string bytes = mfconvtest::example(GetParam());
  const std::string_view file = bytes;
  const std::vector<std::string> args{"mfconv", "-fj"};
  for (size_t n : kvtest::field_cut_offsets(bytes.size())) {
    const kvtest::RunResult cut = kvtest::run_on_view(mfconv::run, args, file.substr(0, n));
    const kvtest::RunResult r = kvtest::run_on_failing(mfconv::run, args, bytes, n);
    ASSERT_EQ(r.status, cut.status) << "read error at " << n;
    if (cut.status == 0) {
      ASSERT_EQ(r.out, cut.out) << "read error at " << n;
      continue;
    }
    ASSERT_TRUE(r.out.empty()) << "read error at " << n;
    ASSERT_EQ(kvtest::message_lines(r.err), std::vector<std::string>{"<stdin> : Read error"})
        << "read error at " << n << " (cut there: " << cut.err << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(ReadErrors, Examples, testing::ValuesIn(mfconvtest::example_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return kvtest::dump_label(p.param);
                         });

}  // namespace

// Memory that runs out before a program has done anything: the built programs given very long arguments
// under address-space limits from too small to start at all up to enough. Wherever memory runs out, the
// run ends with "Not enough memory" and the program's error status, never with status 0 or a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/hardening.h"
#include "tests/support/run.h"

namespace {

// Lets the programs this test starts take arguments of a few MiB, which may fill up to a quarter of the
// stack limit that they inherit; the limit is put back when the test ends.
class LargeArguments {
 public:
  LargeArguments() {
    getrlimit(RLIMIT_STACK, &saved_);
    rlimit stack = saved_;
    stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? rlim_t{64} << 20 : stack.rlim_max;
    setrlimit(RLIMIT_STACK, &stack);
  }
  ~LargeArguments() { setrlimit(RLIMIT_STACK, &saved_); }
  LargeArguments(const LargeArguments&) = delete;
  LargeArguments& operator=(const LargeArguments&) = delete;

 private:
  rlimit saved_{};
};

// Ends of the first line of the banner, by which a run shows that the program proper started.
bool has_banner(const std::string& err) {
  return err.starts_with("KV6040/KV6045 - ");
}

TEST(Memory, MemoryThatRunsOutBeforeTheWorkStartsIsNotEnoughMemory) {
  if (kvtest::kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory rules out an address-space limit";
  struct Program {
    const char* name;
    std::vector<std::string> first;  // the arguments before the long ones
    int status;                      // the status of a usage error and of memory running out
  };
  const Program programs[] = {
      {"mfprint", {"-p"}, 1},
      {"mfconv", {"-fj"}, 1},
      {"rfconv", {"-fc"}, 1},
      {"rfprint", {"-pHPLaserJetII"}, 255},
  };
  // 40 arguments of 128 KiB less a byte, the longest one argument may be: 5 MiB to copy.
  const std::string long_arg(128 * 1024 - 1, 'x');
  const LargeArguments large_arguments;
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> args = p.first;
    args.insert(args.end(), 40, long_arg);
    int out_of_memory = 0;  // runs that ended with "Not enough memory"
    int before_banner = 0;  // of those, runs whose memory ran out before the banner
    bool started = false;   // a run got as far as the program's own code
    bool enough = false;    // a run had the memory to refuse the command line
    for (long limit_mb = 2; limit_mb <= 96 && !enough; ++limit_mb) {
      SCOPED_TRACE(testing::Message() << limit_mb << " MiB");
      const kvtest::Child o = kvtest::run_child(p.name, args, "/dev/null", "/dev/null", limit_mb);
      const std::vector<std::string> lines = kvtest::message_lines(o.err);
      const bool no_memory = o.err.ends_with("Not enough memory\n");
      // Too little for the system to load the program at all: no message of the program's own.
      if (!started && !no_memory && !has_banner(o.err) && (o.status == 127 || o.status > 128)) continue;
      started = true;
      ASSERT_EQ(o.status, p.status) << o.err;
      if (no_memory) {
        ++out_of_memory;
        if (!has_banner(o.err)) ++before_banner;
        continue;
      }
      ASSERT_TRUE(has_banner(o.err)) << o.err;
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Usage : ");
      })) << o.err;
      enough = true;
    }
    EXPECT_TRUE(enough) << "no limit up to 96 MiB was enough";
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(before_banner, 0) << "memory never ran out while the arguments were taken";
  }
}

}  // namespace

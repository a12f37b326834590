// Memory that runs out before a program has done anything: the built programs given very long arguments
// under address-space limits from too small to start at all up to enough. Wherever memory runs out, the
// run ends with "Not enough memory" and the program's error status, never with status 0 or a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/hardening.h"
#include "tests/support/run.h"

namespace {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;
};

// Runs the built program with its standard streams on /dev/null and a file, its address space limited to
// `limit_mb` MiB and its stack allowed to hold arguments of a few MiB.
Outcome run_limited(const std::string& program, const std::vector<std::string>& args, long limit_mb) {
  const std::string path = kvtest::bin_dir() + "/" + program;
  const std::string err_path = kvtest::temp_path(program + "-limited-err.txt");
  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome o;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || err < 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    // The arguments may take up to a quarter of the stack limit.
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? rlim_t{64} << 20 : stack.rlim_max;
    setrlimit(RLIMIT_STACK, &stack);
    const rlim_t bytes = static_cast<rlim_t>(limit_mb) << 20;
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  o.err = kvtest::read_file(err_path);
  std::remove(err_path.c_str());
  return o;
}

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
      const Outcome o = run_limited(p.name, args, limit_mb);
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

// Two conversions of screen dumps, two prints and three walks of measurement files at once, in threads of
// one process, each twice: every job's output and messages are byte for byte those of the same job run
// alone. The jobs go through the programs' own runs, as the page and the tests run them, so that all a
// job does (the frame, the loaders, the library) takes part. Under ThreadSanitizer (make check-tsan) a
// state that two jobs share shows as a data race even when the bytes come out right.
#include <gtest/gtest.h>

#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "programs/frame/frame.h"
#include "programs/mfconv/mfconv.h"
#include "programs/mfprint/mfprint.h"
#include "programs/rfconv/rfconv.h"
#include "programs/rfprint/rfprint.h"
#include "tests/support/run.h"

namespace {

struct Job {
  const char* what;
  kvframe::RunFn run;
  std::vector<std::string> args;  // the program's name and its options
  const char* input;              // in examples/
};

// Each program's jobs take different paths through the library: GIF and PNG (libpng, loaded by the first
// PNG job), column bands and raster lines (each job's own line coding), the listing, the JSON and the VCD.
const std::vector<Job>& jobs() {
  static const std::vector<Job> all = {
      {"rfconv GIF", rfconv::run, {"rfconv", "-fg", "-s2:1", "-b1:1"}, "timing-720x350-d2.ras"},
      {"rfconv PNG", rfconv::run, {"rfconv", "-fn", "-r", "-p1=7"}, "timing-640x480-d2.ras"},
      {"rfprint bands", rfprint::run, {"rfprint", "-pEpsonFX85_144dpi"}, "timing-720x350-d2.ras"},
      {"rfprint lines", rfprint::run, {"rfprint", "-pPostscript_75dpi"}, "timing-640x350-d1.ras"},
      {"mfprint listing", mfprint::run, {"mfprint", "-p"}, "kv6045.mf"},
      {"mfconv JSON", mfconv::run, {"mfconv", "-fj"}, "kv6045-capture.mf"},
      {"mfconv VCD", mfconv::run, {"mfconv", "-fv", "-mb", "-l", "-t10ns"}, "kv6045-compare.mf"},
  };
  return all;
}

kvtest::RunResult run_job(const Job& job) {
  std::vector<std::string> args = job.args;
  args.push_back(kvtest::source_path(std::string("examples/") + job.input));
  return kvtest::run_program(job.run, args);
}

// Every job `copies` times, all started together; the results in the order of the jobs, copy by copy.
std::vector<kvtest::RunResult> run_at_once(int copies) {
  const size_t count = jobs().size() * static_cast<size_t>(copies);
  std::vector<kvtest::RunResult> results(count);
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = run_job(jobs()[i % jobs().size()]);
    });
  }
  for (std::thread& t : threads) t.join();
  return results;
}

void expect_same(const kvtest::RunResult& at_once, const kvtest::RunResult& alone, const Job& job) {
  SCOPED_TRACE(job.what);
  EXPECT_EQ(at_once.status, alone.status);
  EXPECT_EQ(at_once.err, alone.err);
  EXPECT_EQ(at_once.out.size(), alone.out.size());
  EXPECT_TRUE(at_once.out == alone.out) << "the output differs from the job's alone";
}

TEST(JobsAtOnce, EachJobWritesWhatItWritesAlone) {
  constexpr int kCopies = 2;
  // The first round comes before any job has run alone, so that its PNG jobs load libpng together.
  std::vector<std::vector<kvtest::RunResult>> rounds = {run_at_once(kCopies)};
  std::vector<kvtest::RunResult> alone;
  for (const Job& job : jobs()) {
    alone.push_back(run_job(job));
    ASSERT_EQ(alone.back().status, 0) << job.what << ":\n" << alone.back().err;
    ASSERT_FALSE(alone.back().out.empty()) << job.what;
  }
  for (int round = 1; round < 3; ++round) rounds.push_back(run_at_once(kCopies));
  for (size_t round = 0; round < rounds.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    for (size_t i = 0; i < rounds[round].size(); ++i) {
      const size_t job = i % jobs().size();
      expect_same(rounds[round][i], alone[job], jobs()[job]);
    }
  }
}

}  // namespace

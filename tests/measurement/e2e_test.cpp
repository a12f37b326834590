// The built mfprint executable, run as a separate process on real streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/measurement_builder.h"

// POSIX leaves it to the program to declare environ; passing it on gives the child the environment
// of this test.
extern char** environ;

namespace {

// The folder of the programs: KV_BIN_DIR under CTest, else the folder of this test program (the same).
std::string bin_dir() {
  // An empty KV_BIN_DIR counts as unset. The fallback follows Linux's link to the running
  // executable, so it does not depend on the working directory.
  const char* dir = std::getenv("KV_BIN_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The status stays -1 if the program could not be started, which no exit code can equal.
struct Exec {
  int status = -1;
  std::string err;
};

// Runs mfprint with the arguments, standard input from `in`, standard output to `out` (a path or an open
// descriptor); the standard error stream is captured.
Exec run_mfprint(const std::vector<std::string>& args, const std::string& in, const std::string& out,
                 int out_fd = -1) {
  std::string program = bin_dir() + "/mfprint";
  std::string err_path = kvtest::temp_path("e2e-err.txt");
  // Owns the text that argv points into, so it must outlive the spawn. The pointers are taken only
  // after the last insertion, since growth could move the strings.
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // These actions take effect in the child only, in the order they are added; the test's own
  // streams stay as they are.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Exec r;
  // posix_spawn returns the error number itself, so 0 means that the child was started.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    // Waiting here also ensures that the child has finished writing before its output files are
    // read.
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal gets 128 plus the signal's number, as in a shell: SIGPIPE (13)
    // gives 141.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = kvtest::messages(kvtest::read_file(err_path));
  std::filesystem::remove(err_path);
  return r;
}

std::string example() {
  return kvtest::source_path("examples/kv6045.mf");
}

TEST(Executable, ListsFromStandardInputAndFromAFile) {
  ASSERT_TRUE(std::filesystem::exists(bin_dir() + "/mfprint")) << "mfprint is not built in " << bin_dir();
  std::string from_stdin = kvtest::temp_path("e2e-stdin.txt");
  std::string from_file = kvtest::temp_path("e2e-file.txt");
  Exec a = run_mfprint({"-p"}, example(), from_stdin);
  // With both paths given as arguments, the standard streams are not needed and go to /dev/null.
  Exec b = run_mfprint({"-p", example(), from_file}, "/dev/null", "/dev/null");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(kvtest::read_file(from_stdin), kvtest::list(kvtest::read_file(example()), {"-p"}).out);
  EXPECT_EQ(kvtest::read_file(from_file), kvtest::read_file(from_stdin));
  std::filesystem::remove(from_stdin);
  std::filesystem::remove(from_file);
}

// /dev/full can be opened, but writes to it fail as on a full disk, so the error arises while
// writing and not on opening.
TEST(Executable, AListingThatCannotBeWrittenIsAWriteError) {
  Exec to_stdout = run_mfprint({"-p"}, example(), "/dev/full");
  EXPECT_EQ(to_stdout.status, 1);
  EXPECT_EQ(to_stdout.err, "<stdout> : Write error\n");

  Exec to_file = run_mfprint({"-p", example(), "/dev/full"}, "/dev/null", "/dev/null");
  EXPECT_EQ(to_file.status, 1);
  EXPECT_EQ(to_file.err, "/dev/full : Write error\n");

  // A pipe whose reading end is closed.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Closed before the spawn, so that the child inherits no reading end, which would keep the pipe
  // open. Status 1, not 141, then shows that mfprint reports the failed write instead of dying of
  // SIGPIPE.
  close(fds[0]);
  Exec to_pipe = run_mfprint({"-p"}, example(), "", fds[1]);
  close(fds[1]);
  EXPECT_EQ(to_pipe.status, 1);
  EXPECT_EQ(to_pipe.err, "<stdout> : Write error\n");
}

TEST(Executable, ErrorsEndWithStatus1) {
  Exec bad_option = run_mfprint({"-px"}, "/dev/null", "/dev/null");
  EXPECT_EQ(bad_option.status, 1);
  // Only the start is compared, as the rest of the usage text follows it.
  EXPECT_TRUE(bad_option.err.starts_with("-px : Invalid option\nUsage : ")) << bad_option.err;

  // Without arguments the input is standard input, and /dev/null ends at once, before any header
  // byte.
  Exec empty_input = run_mfprint({}, "/dev/null", "/dev/null");
  EXPECT_EQ(empty_input.status, 1);
  EXPECT_EQ(empty_input.err, "<stdin> : Premature EOF\n");
}

}  // namespace

// The benchmarks' timer: runs two commands in turn, n times each (after one unmeasured pair when n > 3),
// and prints the median time of each and the median of the ratios A / B of the pairs, in seconds:
// "A-seconds B-seconds A/B". A command holding a | runs through /bin/sh -c; any other is split at spaces
// and started directly. Standard output and error go to /dev/null. The commands are started with
// posix_spawn, so that the timer's own copy of itself (a fork) is not part of either time; a command that
// fails ends the timer with its name and status 1.
// Usage: pair n "command A" "command B"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> words_of(const std::string& command) {
  if (command.find('|') != std::string::npos) return {"/bin/sh", "-c", command};
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Seconds from the start of the command to its end.
double run_once(const std::vector<std::string>& words, const std::string& command) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  if (failed == 0) waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s failed\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: pair n \"command A\" \"command B\"\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::string a = argv[2];
  const std::string b = argv[3];
  const std::vector<std::string> a_words = words_of(a);
  const std::vector<std::string> b_words = words_of(b);
  if (runs > 3) {
    run_once(a_words, a);
    run_once(b_words, b);
  }
  std::vector<double> ta, tb, ratios;
  for (int k = 0; k < runs; ++k) {
    ta.push_back(run_once(a_words, a));
    tb.push_back(run_once(b_words, b));
    ratios.push_back(ta.back() / tb.back());
  }
  std::printf("%.6f %.6f %.4f\n", median(ta), median(tb), median(ratios));
  return 0;
}

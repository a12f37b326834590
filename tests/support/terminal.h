// Runs a built program with its standard output, its standard error stream or both on a pseudo-terminal
// of its own (openpty), the other streams on files, so that a test sees what reached the terminal byte for
// byte (the terminal is raw: no newline becomes CR LF) and what went to the files.
//
//   kvtest::TerminalRun r = kvtest::run_on_terminal("rfconv", {"-dout", a, b}, kvtest::kErrOnTerminal);
//   EXPECT_NE(r.shown.find("[1/2] "), std::string::npos);
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hardening.h"
#include "tests/support/run.h"

namespace kvtest {

// Which of the program's streams are the terminal.
enum TerminalStreams : unsigned {
  kOutOnTerminal = 1,
  kErrOnTerminal = 2,
};

struct TerminalRun {
  int status = -1;    // the exit status, or 128 + the signal that ended it; -1 when no terminal was had
  std::string shown;  // what the program wrote to the terminal
  std::string out;    // its standard output, when that is not the terminal
  std::string err;    // its standard error stream, when that is not the terminal
};

// Runs bin_dir()/program with the arguments and standard input /dev/null; the streams that `on_terminal`
// names go to the terminal, the others to files.
inline TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                                   unsigned on_terminal) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  termios raw{};
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  const std::string path = bin_dir() + "/" + program;
  const std::string out_path = temp_path(program + "-terminal-out");
  const std::string err_path = temp_path(program + "-terminal-err");
  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    const int in = open("/dev/null", O_RDONLY);
    const int out = (on_terminal & kOutOnTerminal) != 0
                        ? slave
                        : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = (on_terminal & kErrOnTerminal) != 0
                        ? slave
                        : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(slave);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(slave);  // the child's copies are the terminal's last: reading ends when they close
  if (pid < 0) {
    close(master);
    return run;
  }
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.shown.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO: every descriptor of the terminal's other side is closed
    }
  }
  close(master);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid) {
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::error_code ec;
  std::filesystem::remove(out_path, ec);
  std::filesystem::remove(err_path, ec);
  return run;
}

}  // namespace kvtest

#include <csignal>
#include <iostream>

#include "mfprint/mfprint.h"

int main(int argc, char* argv[]) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported as such
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  return mfprint::run(args, std::cin, std::cout, std::cerr);
}

#include <csignal>
#include <iostream>

#include "mfconv/mfconv.h"

int main(int argc, char* argv[]) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported as such
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  return mfconv::run(args, std::cin, std::cout, std::cerr);
}

#include <csignal>
#include <iostream>

#include "rfconv/rfconv.h"

int main(int argc, char* argv[]) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported by the exit status
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  return rfconv::run(args, std::cin, std::cout, std::cerr);
}

#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "mfconv/mfconv.h"

int main(int argc, char* argv[]) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported as such
  std::ios::sync_with_stdio(false);
  // No exception ends the program unreported: what escapes the run (memory running out on the way) ends
  // it with a message and the error status.
  try {
    std::vector<std::string> args(argv, argv + argc);
    return mfconv::run(args, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "Not enough memory\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  } catch (...) {
    std::cerr << "Internal error\n";
  }
  return 1;
}

// Runs a whole program in-process: the arguments, standard input as bytes, and what comes out on the
// standard output and error streams, with the exit status.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

struct RunResult {
  int status = -1;
  std::string out;  // bytes written to standard output
  std::string err;  // banner and messages
};

// Every program's library has an entry of this shape: run(args, in, out, err) -> exit status, where
// args[0] is the program name as invoked. This runs it with `in` as its standard input.
template <class Entry>
RunResult run_on_stream(Entry entry, const std::vector<std::string>& args, std::istream& in) {
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream err;
  RunResult r;
  r.status = entry(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The same with standard input the bytes of `input`.
template <class Entry>
RunResult run_program(Entry entry, const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input, std::ios::in | std::ios::binary);
  return run_on_stream(entry, args, in);
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh file name under the test's temporary folder.
inline std::string temp_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/kvtest-" + std::to_string(::getpid()) + "-" + name;
}

inline std::string source_path(const std::string& rel) {
  return std::string(KV_SOURCE_DIR) + "/" + rel;
}

}  // namespace kvtest

// Helpers for tests of damaged and hostile input: running a program in-process on bytes without copying
// them or on a stream whose reading fails, seeded byte changes, and running a built executable as a child
// process with its peak memory (and, outside the sanitizer builds, under an address-space limit).
//
//   kvtest::Child c = kvtest::run_child("rfconv", {"-r"}, header_path, "/dev/null", 64);
//   EXPECT_LT(c.peak_rss_kb, baseline + 16 * 1024);
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

namespace kvtest {

// True when this test program (and so every program of the same build) runs under AddressSanitizer, whose
// shadow memory rules out an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A read-only stream buffer over bytes that stay where they are.
class ViewBuf : public std::streambuf {
 public:
  explicit ViewBuf(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

// A read-only stream buffer that gives the first n bytes of `bytes` and then fails as a file buffer fails on
// a read error (a bad sector, a directory): by throwing std::ios_base::failure.
class FailingBuf : public std::streambuf {
 public:
  FailingBuf(std::string_view bytes, size_t n) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + std::min(n, bytes.size()));
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }
};

// Runs a whole program in-process like run_program, its standard input the bytes up to n, where reading
// fails.
template <class Entry>
RunResult run_on_failing(Entry entry, const std::vector<std::string>& args, std::string_view bytes,
                         size_t n) {
  FailingBuf buf(bytes, n);
  std::istream in(&buf);
  return run_on_stream(entry, args, in);
}

// Runs a whole program in-process like run_program, its standard input the first `size` bytes of `bytes`
// read in place, so that a file can be cut at every offset without copying it each time.
template <class Entry>
RunResult run_on_view(Entry entry, const std::vector<std::string>& args, std::string_view bytes) {
  ViewBuf buf(bytes);
  std::istream in(&buf);
  return run_on_stream(entry, args, in);
}

// The file with `changes` bytes changed at random places to random values, drawn from the generator; with
// `header` > 0 every other change falls into the first `header` bytes, where a change matters most.
inline std::string damaged(std::string bytes, std::mt19937& rng, int changes, size_t header = 0) {
  if (bytes.empty()) return bytes;
  for (int i = 0; i < changes; ++i) {
    const size_t span = header > 0 && i % 2 == 0 ? std::min(header, bytes.size()) : bytes.size();
    const size_t at = std::uniform_int_distribution<size_t>(0, span - 1)(rng);
    bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
  }
  return bytes;
}

// The lines of the messages after the banner's two lines.
inline std::vector<std::string> message_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n >= 2) lines.push_back(line);
  }
  return lines;
}

// Where to cut a file whose every byte can end a field: at every byte offset. Under the sanitizers, whose
// every run costs many times more, at every byte of the first 64 and at every eighth byte after them, the
// eighths starting where the file's size puts them, so that different files are cut at different bytes.
inline std::vector<size_t> field_cut_offsets(size_t size) {
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < size; ++cut) {
    if (!kSanitized || cut < 64 || cut % 8 == size % 8) cuts.push_back(cut);
  }
  return cuts;
}

// Where to cut a raster file: at every byte offset. Under the sanitizers, whose every cut of a large dump
// costs many times more, files above 8 KiB are cut at every byte of the header and of the first and last
// rows, at both sides of every row boundary and at a seeded sample of other offsets: the loader reads a
// row at a time, so the cuts inside one row's bytes behave alike.
inline std::vector<size_t> cut_offsets(std::string_view file) {
  std::vector<size_t> cuts;
  if (!kSanitized || file.size() <= 8192 || file.size() < 16) {
    for (size_t cut = 0; cut < file.size(); ++cut) cuts.push_back(cut);
    return cuts;
  }
  const auto word = [&](size_t at) {
    return static_cast<long>(static_cast<uint8_t>(file[at]) << 8 | static_cast<uint8_t>(file[at + 1]));
  };
  const size_t stride = static_cast<size_t>(std::max(2L, (word(6) * word(10) + 15) / 16 * 2));
  const size_t ends = 16 + 3 * stride;
  for (size_t cut = 0; cut < std::min(ends, file.size()); ++cut) cuts.push_back(cut);
  for (size_t cut = file.size() > ends ? file.size() - ends : 0; cut < file.size(); ++cut)
    cuts.push_back(cut);
  for (size_t row = 16; row < file.size(); row += stride) {
    for (size_t cut : {row - 1, row, row + 1}) {
      if (cut < file.size()) cuts.push_back(cut);
    }
  }
  std::mt19937 rng(static_cast<uint32_t>(file.size()));
  for (int i = 0; i < 256; ++i)
    cuts.push_back(std::uniform_int_distribution<size_t>(0, file.size() - 1)(rng));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// The folder of the built programs: KV_BIN_DIR under CTest, else the folder of this test program.
inline std::string bin_dir() {
  const char* dir = std::getenv("KV_BIN_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Raster files to damage: the example dumps ("examples/<name>.ras") and a few small ones from the builder
// ("<w>x<h>x<depth>"): both depths, widths that fill their words and widths that do not, the framed
// width, images without rows and without columns.
inline std::vector<std::string> dump_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(source_path("examples"))) {
    if (entry.path().extension() == ".ras") names.push_back("examples/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const char* made : {"37x9x1", "23x5x2", "16x3x2", "1x1x1", "720x2x2", "0x5x2", "5x0x1"}) {
    names.push_back(made);
  }
  return names;
}

// The bytes of a dump named by dump_names.
inline std::string dump_bytes(const std::string& name) {
  if (name.starts_with("examples/")) return read_file(source_path(name));
  long w = 0, h = 0;
  int d = 0;
  std::sscanf(name.c_str(), "%ldx%ldx%d", &w, &h, &d);
  return RasterFile(w, h, d, [](long x, long y) { return static_cast<unsigned>(x * 7 + y * 3 + x * y); })
      .bytes();
}

// A test parameter's name for a dump: letters and digits only.
inline std::string dump_label(const std::string& name) {
  std::string label;
  for (char c : name.substr(name.starts_with("examples/") ? 9 : 0)) {
    label += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return label;
}

// Writes a raster file of the header and `row_bytes` bytes of rows (0x5a each), a block at a time, so
// that the test program never holds it.
inline void write_claiming_file(const std::string& path, const std::string& header, size_t row_bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(header.data(), static_cast<std::streamsize>(header.size()));
  const std::string block(4096, '\x5a');
  for (size_t left = row_bytes; left > 0; left -= std::min(left, block.size())) {
    f.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
  }
}

// run_child's output path for a pipe whose reader has gone.
constexpr const char* kClosedPipe = "|closed pipe|";

struct Child {
  int status = -1;       // the exit status, or 128 + the signal that ended it
  std::string err;       // its standard error stream
  long peak_rss_kb = 0;  // the most memory it held, in KiB
};

// Runs the built program with the arguments, standard input from `in_path`, standard output to
// `out_path` (kClosedPipe: a pipe whose reader has gone), SIGPIPE at its default as a shell leaves it. With `limit_mb` > 0 and outside the sanitizer builds, the child's address space is limited
// to that many MiB. The child's peak memory counts what this test program held when it started the child
// (a forked child holds its parent's pages until it runs the program): compare it with a baseline taken at
// the same point, and keep large data in files rather than in memory. With `file_limit` > 0 no file that
// the child writes grows past that many bytes: a write beyond it fails, as on a full disk (SIGXFSZ is
// ignored); its standard error stream goes to such a file too, so leave room for the messages.
inline Child run_child(const std::string& program, const std::vector<std::string>& args,
                       const std::string& in_path, const std::string& out_path, long limit_mb = 0,
                       long file_limit = 0) {
  const std::string path = bin_dir() + "/" + program;
  const std::string err_path = temp_path(program + "-child-err.txt");
  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  Child c;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    int out = -1;
    if (out_path == kClosedPipe) {
      int fds[2];
      if (pipe(fds) == 0 && close(fds[0]) == 0) out = fds[1];
    } else {
      out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::signal(SIGPIPE, SIG_DFL);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (limit_mb > 0 && !kSanitized) {
      const rlim_t bytes = static_cast<rlim_t>(limit_mb) << 20;
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (file_limit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return c;
  int wstatus = 0;
  rusage usage{};
  if (wait4(pid, &wstatus, 0, &usage) == pid) {
    c.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    c.peak_rss_kb = usage.ru_maxrss;
  }
  c.err = read_file(err_path);
  std::filesystem::remove(err_path);
  return c;
}

// Runs of the built program, as a user runs it; the files a test makes go when it ends.
class Executable : public testing::Test {
 protected:
  explicit Executable(std::string program) : program_(std::move(program)) {}
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(bin_dir() + "/" + program_)) << "not built in " << bin_dir();
  }
  void TearDown() override {
    for (const std::string& path : made_) std::filesystem::remove(path);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    made_.push_back(temp_path(name));
    write_file(made_.back(), bytes);
    return made_.back();
  }

 private:
  std::string program_;
  std::vector<std::string> made_;
};

}  // namespace kvtest

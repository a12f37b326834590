// The built programs run side by side as a user runs them, on what a user can hand them by mistake or a
// failing disk can: a directory as the input, an input whose reading fails, a pipe whose reader has gone,
// an output file that is the input. Each run ends with its message and its documented status, never by a
// signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hardening.h"
#include "tests/support/run.h"

namespace {

struct Program {
  const char* name;
  std::vector<std::string> options;  // those of a plain run
  const char* example;               // a file the plain run reads whole
  int input_status;                  // the status after an input error
  const char* cannot_open;           // its message for an input it cannot open, after the name
  int write_status;                  // the status after a write error on standard output
  const char* write_message;         // the last message then
};

const std::vector<Program> kPrograms = {
    {"mfprint", {"-p"}, "examples/kv6045.mf", 1, " : Cannot open", 1, "<stdout> : Write error"},
    {"mfconv", {"-fj"}, "examples/kv6045.mf", 1, " : Cannot open", 1, "<stdout> : Write error"},
    {"rfconv", {}, "examples/timing-640x350-d2.ras", 1, " : Cannot open", 255, "<stdout> : Write error"},
    {"rfprint",
     {"-pHPLaserJetII"},
     "examples/timing-640x350-d2.ras",
     255,
     " : cannot open",
     1,
     "PrinterOpen failed"},
};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class BuiltPrograms : public testing::Test {
 protected:
  void SetUp() override {
    for (const Program& p : kPrograms) {
      ASSERT_TRUE(std::filesystem::exists(kvtest::bin_dir() + "/" + p.name)) << p.name << " not built";
    }
  }
  void TearDown() override {
    for (const std::string& path : made_) std::filesystem::remove_all(path);
  }
  // A fresh path for the test, removed when it ends.
  std::string path(const std::string& name) {
    made_.push_back(kvtest::temp_path(name));
    std::filesystem::remove_all(made_.back());
    return made_.back();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string p = path(name);
    kvtest::write_file(p, bytes);
    return p;
  }

 private:
  std::vector<std::string> made_;
};

// A directory named as the input cannot be opened as one; on standard input its reading fails. Either way
// the input error ends the run, and no output file is made.
TEST_F(BuiltPrograms, ADirectoryAsTheInputIsAnInputError) {
  const std::string dir = path("dir");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::string out = path("dir-out");
    const kvtest::Child named =
        kvtest::run_child(p.name, with(p.options, {dir, out}), "/dev/null", "/dev/null");
    EXPECT_EQ(named.status, p.input_status) << named.err;
    EXPECT_EQ(kvtest::message_lines(named.err), std::vector<std::string>{dir + p.cannot_open});
    EXPECT_FALSE(std::filesystem::exists(out));

    const kvtest::Child on_stdin = kvtest::run_child(p.name, p.options, dir, out);
    EXPECT_EQ(on_stdin.status, p.input_status) << on_stdin.err;
    EXPECT_EQ(kvtest::message_lines(on_stdin.err), std::vector<std::string>{"<stdin> : Read error"});
    if (std::string(p.name) != "mfprint") {
      EXPECT_EQ(kvtest::read_file(out), "");  // mfprint's listing has its headings
    }
  }
}

// A named input whose first read fails (the kernel refuses to read page 0 of a process's memory, as a bad
// sector refuses): the read error names the input.
TEST_F(BuiltPrograms, AFailingReadOfANamedInputIsAReadError) {
  const char* failing = "/proc/self/mem";
  const int fd = open(failing, O_RDONLY);
  char byte = 0;
  const bool fails = fd >= 0 && read(fd, &byte, 1) < 0 && errno == EIO;
  if (fd >= 0) close(fd);
  if (!fails) GTEST_SKIP() << failing << " does not fail its reads here";
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const kvtest::Child c = kvtest::run_child(p.name, with(p.options, {failing}), "/dev/null", "/dev/null");
    EXPECT_EQ(c.status, p.input_status) << c.err;
    EXPECT_EQ(kvtest::message_lines(c.err), std::vector<std::string>{std::string(failing) + " : Read error"});
  }
}

// Standard output a pipe whose reader has gone: a write error with its message and status, not the end by
// SIGPIPE (status 141) that the signal's default gives.
TEST_F(BuiltPrograms, AClosedPipeIsAWriteError) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::vector<std::string> args = with(p.options, {kvtest::source_path(p.example)});
    const kvtest::Child c = kvtest::run_child(p.name, args, "/dev/null", kvtest::kClosedPipe);
    EXPECT_EQ(c.status, p.write_status) << c.err;
    const std::vector<std::string> lines = kvtest::message_lines(c.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), p.write_message);
  }
}

// rfprint with its input named again as the output, under the same name, another path, a symbolic link or
// a hard link: refused before the output is created, so the dump is still there byte for byte.
TEST_F(BuiltPrograms, RfprintRefusesItsInputAsItsOutput) {
  const std::string bytes = kvtest::read_file(kvtest::source_path("examples/small-40x24-d2.ras"));
  const std::string dump = file("same.ras", bytes);
  const std::string symlink = path("same-symlink.ras");
  const std::string hard_link = path("same-link.ras");
  std::filesystem::create_symlink(dump, symlink);
  std::filesystem::create_hard_link(dump, hard_link);
  const std::string dotted = std::filesystem::path(dump).parent_path().string() + "/./" +
                             std::filesystem::path(dump).filename().string();
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{dump, dump}, Case{dump, dotted}, Case{dump, symlink}, Case{symlink, dump},
                        Case{dump, hard_link}, Case{hard_link, symlink}}) {
    SCOPED_TRACE(c.in + " -> " + c.out);
    const kvtest::Child r =
        kvtest::run_child("rfprint", {"-pHPLaserJetII", c.in, c.out}, "/dev/null", "/dev/null");
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(kvtest::message_lines(r.err), std::vector<std::string>{c.out + " : cannot open"});
    EXPECT_EQ(kvtest::read_file(dump), bytes);
  }
}

// rfconv reads its whole input before it creates the output, so a dump converts in place: the file then
// holds what converting it to another file gives.
TEST_F(BuiltPrograms, RfconvConvertsInPlace) {
  const std::string bytes = kvtest::read_file(kvtest::source_path("examples/small-40x24-d2.ras"));
  const std::string original = file("original.ras", bytes);
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"-fc", "-r"}, {"-fg", "-s2:3"}, {"-fs", "-i", "-b2:1"}}) {
    SCOPED_TRACE(options[0]);
    const std::string in_place = file("in-place.ras", bytes);
    const std::string elsewhere = path("elsewhere.img");
    const kvtest::Child a =
        kvtest::run_child("rfconv", with(options, {in_place, in_place}), "/dev/null", "/dev/null");
    const kvtest::Child b =
        kvtest::run_child("rfconv", with(options, {original, elsewhere}), "/dev/null", "/dev/null");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(kvtest::read_file(in_place), bytes);
    EXPECT_EQ(kvtest::read_file(in_place), kvtest::read_file(elsewhere));
  }
}

}  // namespace

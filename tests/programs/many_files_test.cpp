// What every program does with the options of a run over many files and a quiet run, tried on the built
// programs as a user runs them: -d<folder> over a folder of mixed inputs (a good one, a damaged one, a
// directory), -q, and binary output refused on a terminal (standard output a pseudo-terminal under
// script(1)) while the listings still print there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hardening.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  std::vector<std::string> options;  // those of a plain run
  const char* example;               // a good input
  const char* suffix;                // the inputs' extension
  const char* extension;             // the outputs' extension under -d
  int error_status;                  // the status of a run in which any file failed
  const char* damaged;               // the message after the name of the damaged input (its first bytes)
  const char* cannot_open;           // the message after the name of a directory
  const char* shown;                 // what its output begins with; null: binary, refused on a terminal
};

const std::vector<Program> kPrograms = {
    {"mfprint",
     {"-p"},
     "examples/kv6045.mf",
     ".mf",
     "txt",
     1,
     " : Premature EOF",
     " : Cannot open",
     "Offset Field-Name"},
    {"mfconv",
     {"-fj"},
     "examples/kv6045.mf",
     ".mf",
     "json",
     1,
     " : Premature EOF",
     " : Cannot open",
     "{\"input\": "},
    {"mfconv",
     {"-fs"},
     "examples/kv6045-capture.mf",
     ".mf",
     "sr",
     1,
     " : Premature EOF",
     " : Cannot open",
     nullptr},
    {"rfconv",
     {},
     "examples/small-40x24-d2.ras",
     ".ras",
     "gif",
     1,
     " : Premature EOF",
     " : Cannot open",
     nullptr},
    {"rfprint",
     {"-pPostscript_75dpi"},
     "examples/small-40x24-d2.ras",
     ".ras",
     "ps",
     255,
     " : Premature EOF",
     " : cannot open",
     nullptr},
};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The messages of a run: its error stream without the banner.
std::vector<std::string> messages(const std::string& err) {
  return kvtest::message_lines(err);
}

class ManyFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = kvtest::temp_path("many-files");
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string path(const std::string& name) const { return root_ + "/" + name; }

  std::string root_;
};

// A folder of a good input, a damaged one and a directory, through each program with -d: the good one's
// output is what the two-file form writes, each failure names its file, the status is the error status,
// and no input is touched.
TEST_F(ManyFiles, AFolderOfMixedInputsGoesIntoTheOutputFolder) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    fs::remove_all(path("in"));
    fs::remove_all(path("out"));
    fs::create_directories(path("in/dir") + p.suffix);
    const std::string good_bytes = kvtest::read_file(kvtest::source_path(p.example));
    const std::string good = path("in/good") + p.suffix;
    const std::string damaged = path("in/damaged") + p.suffix;
    const std::string dir = path("in/dir") + p.suffix;
    kvtest::write_file(good, good_bytes);
    kvtest::write_file(damaged, good_bytes.substr(0, 40));

    const kvtest::Child two =
        kvtest::run_child(p.name, with(p.options, {good, path("two-file")}), "/dev/null", "/dev/null");
    ASSERT_EQ(two.status, 0) << two.err;
    const kvtest::Child r = kvtest::run_child(
        p.name, with({"-d" + path("out")}, with(p.options, {good, damaged, dir})), "/dev/null", "/dev/null");
    EXPECT_EQ(r.status, p.error_status) << r.err;
    const std::string out = path("out/");
    const std::vector<std::string> lines = messages(r.err);
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(good + " -> " + out + "good." + p.extension)) << r.err;
    EXPECT_TRUE(has(damaged + " -> " + out + "damaged." + p.extension)) << r.err;
    EXPECT_TRUE(has(dir + " -> " + out + "dir." + p.extension)) << r.err;
    EXPECT_TRUE(has(damaged + p.damaged)) << r.err;
    EXPECT_TRUE(has(dir + p.cannot_open)) << r.err;
    EXPECT_EQ(kvtest::read_file(out + "good." + p.extension), kvtest::read_file(path("two-file")));
    EXPECT_EQ(kvtest::read_file(good), good_bytes);
    EXPECT_EQ(kvtest::read_file(damaged), good_bytes.substr(0, 40));
    EXPECT_TRUE(fs::is_directory(dir));

    // Only the good input: status 0. An output that already exists is replaced.
    kvtest::write_file(out + "good." + p.extension, "old");
    const kvtest::Child ok = kvtest::run_child(p.name, with({"-d" + path("out")}, with(p.options, {good})),
                                               "/dev/null", "/dev/null");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(kvtest::read_file(out + "good." + p.extension), kvtest::read_file(path("two-file")));
  }
}

// An output named as one of the inputs, or as an earlier input's output, is refused, that input stays as
// it was, and the others are still converted.
TEST_F(ManyFiles, AnOutputThatWouldReplaceAnInputIsRefused) {
  const std::string bytes = kvtest::read_file(kvtest::source_path("examples/small-40x24-d2.ras"));
  fs::create_directories(path("in"));
  const std::string a = path("in/a.ras"), b = path("in/b.dump");
  kvtest::write_file(a, bytes);
  kvtest::write_file(b, bytes);
  const kvtest::Child r =
      kvtest::run_child("rfconv", {"-q", "-fc", "-d" + path("in"), a, b}, "/dev/null", "/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, a + " : Would replace an input\n");
  EXPECT_EQ(kvtest::read_file(a), bytes);
  EXPECT_EQ(kvtest::read_file(b), bytes);
  EXPECT_TRUE(fs::exists(path("in/b.ras")));

  // Two inputs of one base name: the second would replace the first one's output.
  fs::create_directories(path("other"));
  const std::string c = path("other/b.ras");
  kvtest::write_file(c, bytes);
  const kvtest::Child twice =
      kvtest::run_child("rfconv", {"-q", "-d" + path("out"), b, c}, "/dev/null", "/dev/null");
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, path("out/b.gif") + " : Would replace the output of " + b + "\n");
  EXPECT_TRUE(fs::exists(path("out/b.gif")));
}

// -q leaves out the banner and the informational lines (and the line per file); the messages stay.
TEST_F(ManyFiles, AQuietRunWritesOnlyItsMessages) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::string good = kvtest::source_path(p.example);
    kvtest::Child r = kvtest::run_child(p.name, with({"-q"}, with(p.options, {good, path("quiet")})),
                                        "/dev/null", "/dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = kvtest::run_child(p.name, with({"-q"}, with(p.options, {path("none"), path("quiet")})), "/dev/null",
                          "/dev/null");
    EXPECT_EQ(r.status, p.error_status);
    EXPECT_EQ(r.err, path("none") + p.cannot_open + "\n");
    r = kvtest::run_child(p.name,
                          with({"-q", "-d" + path("quiet-out")}, with(p.options, {good, path("none")})),
                          "/dev/null", "/dev/null");
    EXPECT_EQ(r.status, p.error_status);
    EXPECT_EQ(r.err, path("none") + p.cannot_open + "\n");
  }
}

// Every failure of a run over many files names its input, also where the program's own message does
// not (rfprint's load messages, its printer stream's, rfconv's depth): quiet, with the line per file, and
// on the file's informational lines nothing is put.
TEST_F(ManyFiles, EveryFailureNamesItsInput) {
  fs::create_directories(path("in"));
  const std::string good = path("in/good.ras");
  kvtest::write_file(good, kvtest::read_file(kvtest::source_path("examples/small-40x24-d2.ras")));
  const std::string big = path("in/big.ras");
  kvtest::write_file(big, kvtest::read_file(kvtest::source_path("examples/timing-640x350-d2.ras")));
  const std::string junk = path("in/junk.ras"), cut = path("in/cut.ras"), deep = path("in/deep.ras"),
                    narrow = path("in/narrow.ras");
  kvtest::write_file(junk, "not a dump");
  kvtest::write_file(cut, kvtest::read_file(good).substr(0, 40));
  kvtest::write_file(deep, kvtest::raster_header(4, 4, 3));
  kvtest::write_file(narrow, kvtest::raster_header(-4, 4, 2));
  struct Case {
    const char* program;
    std::vector<std::string> options;
    std::vector<std::string> inputs;
    std::string messages;  // of the quiet run
    long file_limit = 0;   // the most bytes a file the run writes may hold (a disk that fills up)
  };
  const std::vector<Case> cases = {
      {"rfprint",
       {"-pHPLaserJetII"},
       {junk, good, cut, deep, narrow},
       junk + " : No KV6040/6045 raster file\n" + cut + " : Premature EOF\n" + deep +
           " : Corvina raster file should have a depth of 1 or 2\n" + narrow + " : Bad image size\n"},
      // The job's bytes outgrow the disk: each of the printer stream's messages is named.
      {"rfprint",
       {"-pHPLaserJetII"},
       {big},
       big + " : PrinterSendGraphics : PrinterWrite\n" + big + " : PrinterSendTokenString : PrinterWrite\n",
       4096},
      {"rfconv",
       {},
       {deep, cut},
       deep + " : Corvina raster file should have a depth of 1 or 2\n" + cut + " : Premature EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (" " + c.messages));
    fs::remove_all(path("out"));
    kvtest::Child r =
        kvtest::run_child(c.program, with({"-q", "-d" + path("out")}, with(c.options, c.inputs)), "/dev/null",
                          "/dev/null", 0, c.file_limit);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, c.messages);
    // With the line per file: the same messages, each after its file's line.
    fs::remove_all(path("out"));
    r = kvtest::run_child(c.program, with({"-d" + path("out")}, with(c.options, c.inputs)), "/dev/null",
                          "/dev/null", 0, c.file_limit);
    std::string named;
    for (const std::string& line : messages(r.err)) {
      if (line.find(" -> ") == std::string::npos && !line.starts_with("Input : ") &&
          !line.starts_with("Output: "))
        named += line + "\n";
    }
    EXPECT_EQ(named, c.messages) << r.err;
  }
  // The informational lines are the program's own, as it wrote them.
  const kvtest::Child r = kvtest::run_child("rfconv", {"-d" + path("out"), deep}, "/dev/null", "/dev/null");
  EXPECT_EQ(messages(r.err), (std::vector<std::string>{
                                 deep + " -> " + path("out/deep.gif"),
                                 "Input : Version 0, Width = 4, Height = 4, Depth = 3",
                                 deep + " : Corvina raster file should have a depth of 1 or 2",
                             }));
}

// The standard error stream on a terminal is what turns the progress line on, whatever the standard
// output is; the standard output on a terminal does not.
TEST_F(ManyFiles, TheErrorStreamOnATerminalShowsTheProgressLine) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(std::string(p.name) + " " + p.extension);
    fs::remove_all(path("in"));
    fs::remove_all(path("out"));
    fs::create_directories(path("in"));
    const std::string a = path("in/a") + p.suffix, b = path("in/b") + p.suffix;
    kvtest::write_file(a, kvtest::read_file(kvtest::source_path(p.example)));
    kvtest::write_file(b, kvtest::read_file(kvtest::source_path(p.example)));
    const std::vector<std::string> args = with({"-d" + path("out")}, with(p.options, {a, b}));

    const kvtest::TerminalRun err = kvtest::run_on_terminal(p.name, args, kvtest::kErrOnTerminal);
    ASSERT_NE(err.status, -1) << "no pseudo-terminal";
    EXPECT_EQ(err.status, 0) << err.shown;
    EXPECT_EQ(err.shown.substr(err.shown.find("\r\033[K[1/2] ")),
              "\r\033[K[1/2] " + a + "\r\033[K[2/2] " + b + "\r\033[K2 inputs, 0 failed\n")
        << err.shown;
    EXPECT_EQ(err.out, "");

    fs::remove_all(path("out"));
    const kvtest::TerminalRun out = kvtest::run_on_terminal(p.name, args, kvtest::kOutOnTerminal);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.shown, "");
    std::vector<std::string> lines;  // the lines per file, among rfconv's informational lines
    for (const std::string& line : messages(out.err)) {
      if (!line.starts_with("Input : ") && !line.starts_with("Output: ")) lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{a + " -> " + path("out/a.") + p.extension,
                                               b + " -> " + path("out/b.") + p.extension}))
        << out.err;
  }
}

// On a terminal the progress line gives way to a message that names the input; above one that the
// program wrote without its name the line stays, and the message is named as well.
TEST_F(ManyFiles, OnATerminalTheProgressLineStaysAboveAMessageWithoutTheInputsName) {
  fs::create_directories(path("in"));
  const std::string good = path("in/good.ras"), cut = path("in/cut.ras"), none = path("in/none.ras");
  const std::string bytes = kvtest::read_file(kvtest::source_path("examples/small-40x24-d2.ras"));
  kvtest::write_file(good, bytes);
  kvtest::write_file(cut, bytes.substr(0, 40));
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // from the second file's progress line on
  };
  const std::vector<Case> cases = {
      {{"rfprint", "-q", "-d" + path("out"), "-pHPLaserJetII", good, cut},
       "\r\033[K[2/2] " + cut + "\n" + cut + " : Premature EOF\n\r\033[K2 inputs, 1 failed\n"},
      {{"rfconv", "-d" + path("out"), good, cut},
       "\r\033[K[2/2] " + cut + "\r\033[K" + cut + " : Premature EOF\n\r\033[K2 inputs, 1 failed\n"},
      {{"rfprint", "-d" + path("out"), "-pHPLaserJetII", good, none},
       "\r\033[K[2/2] " + none + "\r\033[K" + none + " : cannot open\n\r\033[K2 inputs, 1 failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.shown);
    const kvtest::TerminalRun r = kvtest::run_on_terminal(
        c.args[0], std::vector<std::string>(c.args.begin() + 1, c.args.end()), kvtest::kErrOnTerminal);
    ASSERT_NE(r.status, -1) << "no pseudo-terminal";
    EXPECT_NE(r.status, 0);
    const size_t second = r.shown.find("\r\033[K[2/2] ");
    ASSERT_NE(second, std::string::npos) << r.shown;
    EXPECT_EQ(r.shown.substr(second), c.shown);
  }
}

// The run under script(1), standard output and error a pseudo-terminal: what reached the terminal and
// the status.
struct TerminalRun {
  std::string shown;
  int status = -1;
};
TerminalRun on_terminal(const std::string& command) {
  const std::string line = "script -qec '" + command + "' /dev/null </dev/null";
  TerminalRun run;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.shown.append(buffer, n);
  const int wait_status = pclose(pipe);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

bool have_script() {
  return std::system("script -qec true /dev/null </dev/null >/dev/null 2>&1") == 0;
}

// Binary output to a terminal is refused before anything is read, with the message naming the ways to
// name an output; redirected, the same run writes its output. A listing prints on the terminal.
TEST_F(ManyFiles, BinaryOutputIsRefusedOnATerminal) {
  if (!have_script()) GTEST_SKIP() << "script(1) cannot run here";
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    std::string command = kvtest::bin_dir() + "/" + p.name;
    for (const std::string& o : p.options) command += " " + o;
    command += " " + kvtest::source_path(p.example);
    const TerminalRun r = on_terminal(command);
    if (p.shown != nullptr) {
      EXPECT_EQ(r.status, 0) << r.shown;
      EXPECT_NE(r.shown.find(p.shown), std::string::npos) << r.shown;
      continue;
    }
    EXPECT_EQ(r.status, p.error_status) << r.shown;
    EXPECT_NE(
        r.shown.find("<stdout> : Binary output not written to a terminal: name the output file (ofname), "
                     "use -d<folder>, or redirect it\r\n"),
        std::string::npos)
        << r.shown;
    const TerminalRun redirected = on_terminal(command + " >" + path("redirected"));
    EXPECT_EQ(redirected.status, 0) << redirected.shown;
    EXPECT_FALSE(kvtest::read_file(path("redirected")).empty());
  }
}

// On a terminal a run over several files shows one progress line, which a file's messages interrupt, and
// ends with the count of inputs and of failures.
TEST_F(ManyFiles, ATerminalShowsAProgressLine) {
  if (!have_script()) GTEST_SKIP() << "script(1) cannot run here";
  const std::string good = kvtest::source_path("examples/small-40x24-d2.ras");
  const std::string command =
      kvtest::bin_dir() + "/rfconv -d" + path("out") + " " + good + " " + path("none.ras");
  const TerminalRun r = on_terminal(command);
  EXPECT_EQ(r.status, 1) << r.shown;
  for (const std::string& shown : {"\r\033[K[1/2] " + good, "\r\033[K[2/2] " + path("none.ras"),
                                   "\r\033[K" + path("none.ras") + " : Cannot open\r\n",
                                   std::string("\r\033[K2 inputs, 1 failed\r\n")}) {
    EXPECT_NE(r.shown.find(shown), std::string::npos) << shown << " in " << r.shown;
  }
  EXPECT_EQ(r.shown.find("Input :"), std::string::npos) << "no informational lines under the progress line";
  EXPECT_EQ(r.shown.find(" -> "), std::string::npos) << "no line per file";
  EXPECT_TRUE(fs::exists(path("out/small-40x24-d2.gif")));
}

}  // namespace

// The print frame: banner, command line, media listing, files, load errors, the screen, and the exit
// status of a print that failed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "package_version.h"
#include "tests/printer/print_support.h"

namespace {

using kvtest::RasterFile;
using kvtest::RunResult;
using rfprint_test::messages;
using rfprint_test::shown;

constexpr const char* kBanner = "KV6040/KV6045 - Raster File Print Utility, Version 1.0\n";
constexpr const char* kUsage = "Usage : rfprint -p<medium> [ifname [ofname]]\n";

RunResult rfprint_run(const std::vector<std::string>& args, const std::string& input = {}) {
  std::vector<std::string> all = {"rfprint"};
  all.insert(all.end(), args.begin(), args.end());
  return kvtest::run_program(rfprint::run, all, input);
}

std::string media_listing() {
  std::string s = "<medium> could be : Citoh1550\n";
  for (const char* name :
       {"Diconix150", "EpsonFX85_120dpi", "EpsonFX85_144dpi", "HPLaserJetII", "HPPaintJet", "HPThinkJet",
        "HalcyonJ3", "HalcyonK7", "Postscript_75dpi", "Postscript_150dpi", "Talaris1200", "Screen"}) {
    s += std::string(20, ' ') + name + "\n";  // under the first name
  }
  return s + "\n";
}

std::string image_file() {
  return RasterFile(16, 8, 2, [](long x, long y) { return unsigned((x + y) % 4); }).bytes();
}

TEST(Frame, TheBannerComesFirstInTwoLines) {
  const RunResult r = rfprint_run({"-pHPLaserJetII"}, image_file());
  ASSERT_EQ(r.err.substr(0, std::string(kBanner).size()), kBanner);
  EXPECT_EQ(messages(r.err), "");
  EXPECT_EQ(r.status, 0);
}

TEST(Frame, UsageErrorsEndWithStatus255) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, kUsage},
      {{"-x"}, kUsage},
      {{"file.ras"}, kUsage},
      {{"-pepsonfx85_120dpi"}, kUsage + media_listing()},
      {{"-p"}, kUsage + media_listing()},
      {{"-pScreen "}, kUsage + media_listing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    const RunResult r = rfprint_run(c.args, image_file());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(messages(r.err), c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Frame, TheUsageLineNamesTheProgramAsInvoked) {
  const RunResult r = kvtest::run_program(rfprint::run, {"/opt/kv/rfprint"}, "");
  EXPECT_EQ(messages(r.err), "Usage : /opt/kv/rfprint -p<medium> [ifname [ofname]]\n");
}

// --help and --version answer on the standard output alone, with status 0; only as the one argument; with
// anything else the first argument is no -p option, the usage error as before.
TEST(Frame, HelpAndVersionAsTheOneArgument) {
  RunResult r = kvtest::run_program(rfprint::run, {"/opt/kv/rfprint", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("Usage : /opt/kv/rfprint -p<medium> [ifname [ofname]]\n  -p<medium> "))
      << r.out;
  for (const char* line : {"\n  ifname ", "\n  ofname ", "\n  --help ", "\n  --version "}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(r.out.ends_with("\n" + media_listing())) << "the media to choose from";
  r = rfprint_run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            kBanner + std::string("rfprint 1.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help", "in.ras"}, {"--version", "--help"}}) {
    r = rfprint_run(args, image_file());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(messages(r.err), kUsage);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Frame, FilesThatCannotBeOpenedAreNamed) {
  const std::string in = kvtest::temp_path("frame-in.ras");
  kvtest::write_file(in, image_file());
  const std::string missing = kvtest::temp_path("no-such-file.ras");
  const std::string bad_out = kvtest::temp_path("no-such-dir") + "/out.prn";
  RunResult r = rfprint_run({"-pHPLaserJetII", missing});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(messages(r.err), missing + " : cannot open\n");
  r = rfprint_run({"-pHPLaserJetII", in, bad_out});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(messages(r.err), bad_out + " : cannot open\n");
  std::filesystem::remove(in);
}

// A fourth argument is refused before either file is opened: the output keeps its contents, and an input
// that does not exist is not even looked for.
TEST(Frame, AFourthArgumentIsRefusedBeforeTheFilesAreOpened) {
  const std::string in = kvtest::temp_path("four-in.ras");
  const std::string out = kvtest::temp_path("four-out.prn");
  kvtest::write_file(in, image_file());
  kvtest::write_file(out, "old contents");
  const RunResult r = rfprint_run({"-pCitoh1550", in, out, "d"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(messages(r.err), kUsage);
  EXPECT_EQ(kvtest::read_file(out), "old contents");
  EXPECT_EQ(messages(rfprint_run({"-pCitoh1550", kvtest::temp_path("none"), out, "d"}).err), kUsage);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// Every run that fails before it prints leaves the file named as the output as it was, and creates none:
// the printer stream is opened only once the dump has been read whole, and the screen never opens it.
TEST(Frame, AFailedRunLeavesTheOutputFileAlone) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no display that a person could see
  const std::string in = kvtest::temp_path("alone-in.ras");
  const std::string out = kvtest::temp_path("alone-out.prn");
  const std::string folder = kvtest::temp_path("alone-folder");
  std::filesystem::create_directory(folder);
  RasterFile bad_magic(4, 4, 2);
  bad_magic.magic = 0x26590A61;
  struct Case {
    std::vector<std::string> args;  // "IN" and "OUT" stand for the two files
    std::string dump;               // the bytes of IN
    std::string message;
    int status = 255;
  };
  const std::string after_medium = " : must come before -p<medium>\n";
  const std::vector<Case> cases = {
      {{"-x", "IN", "OUT"}, image_file(), kUsage},
      {{"-pepsonfx85_120dpi", "IN", "OUT"}, image_file(), kUsage + media_listing()},
      {{"-pCitoh1550", "IN", "OUT", "d"}, image_file(), kUsage},
      // -q and -d<folder> go before the medium: after it they are no file names.
      {{"-pHPThinkJet", "-q", "IN", "OUT"}, image_file(), "-q" + after_medium + kUsage},
      {{"-pHPThinkJet", "-d" + out, "IN"}, image_file(), "-d" + out + after_medium + kUsage},
      {{"-d" + folder, "-pHPThinkJet", "IN", "-d" + out}, image_file(), "-d" + out + after_medium + kUsage},
      // -d without a folder is no option.
      {{"-d", "-pHPLaserJetII", "IN", "OUT"}, image_file(), kUsage},
      {{"-pHPLaserJetII", kvtest::temp_path("alone-none.ras"), "OUT"},
       "",
       kvtest::temp_path("alone-none.ras") + " : cannot open\n"},
      {{"-pHPLaserJetII", folder, "OUT"}, "", folder + " : cannot open\n"},
      {{"-pHPLaserJetII", "IN", "OUT"}, bad_magic.bytes(), "No KV6040/6045 raster file\n"},
      {{"-pHPLaserJetII", "IN", "OUT"}, "", "No KV6040/6045 raster file\n"},
      {{"-pHPLaserJetII", "IN", "OUT"},
       kvtest::raster_header(4, 4, 3),
       "Corvina raster file should have a depth of 1 or 2\n"},
      {{"-pHPLaserJetII", "IN", "OUT"}, kvtest::raster_header(-4, 4, 2), "Bad image size\n"},
      {{"-pHPLaserJetII", "IN", "OUT"}, image_file().substr(0, 40), "Premature EOF\n"},
      {{"-pScreen", "IN", "OUT"}, image_file().substr(0, 40), "Premature EOF\n"},
      {{"-pScreen", "IN", "OUT"}, image_file(), "failed to set EGA videomode\n", 1},
  };
  for (const Case& c : cases) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + (existed ? ", the output there" : ", no output"));
      kvtest::write_file(in, c.dump);
      std::filesystem::remove(out);
      if (existed) kvtest::write_file(out, "precious\n");
      std::vector<std::string> args;
      for (const std::string& a : c.args) args.push_back(a == "IN" ? in : a == "OUT" ? out : a);
      const RunResult r = rfprint_run(args, "not read");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(messages(r.err), c.message);
      EXPECT_EQ(r.out, "");
      if (existed) {
        EXPECT_EQ(kvtest::read_file(out), "precious\n");
      } else {
        EXPECT_FALSE(std::filesystem::exists(out));
      }
    }
  }
  // The output named as the input, under its own name or another: the dump stays as it was.
  kvtest::write_file(in, image_file());
  const std::string link = kvtest::temp_path("alone-link.ras");
  std::filesystem::remove(link);
  std::filesystem::create_hard_link(in, link);
  for (const std::string& same : {in, link}) {
    SCOPED_TRACE(same);
    const RunResult r = rfprint_run({"-pHPLaserJetII", in, same});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(messages(r.err), same + " : cannot open\n");
    EXPECT_EQ(kvtest::read_file(in), image_file());
  }
  std::filesystem::remove(link);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(folder);
}

TEST(Frame, LoadErrorsEndWithStatus255) {
  RasterFile bad_magic(4, 4, 2);
  bad_magic.magic = 0x26590A61;
  struct Case {
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {bad_magic.bytes(), "No KV6040/6045 raster file\n"},
      {kvtest::raster_header(4, 4, 3), "Corvina raster file should have a depth of 1 or 2\n"},
      {"", "No KV6040/6045 raster file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = rfprint_run({"-pEpsonFX85_120dpi"}, c.file);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(messages(r.err), c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Frame, TheOutputFileGetsTheBytesOfStandardOutput) {
  const std::string in = kvtest::temp_path("file-in.ras");
  const std::string out = kvtest::temp_path("file-out.prn");
  kvtest::write_file(in, image_file());
  const RunResult piped = rfprint_run({"-pEpsonFX85_144dpi"}, image_file());
  const RunResult filed = rfprint_run({"-pEpsonFX85_144dpi", in, out}, "not read");
  EXPECT_EQ(filed.status, 0);
  EXPECT_EQ(filed.out, "");
  EXPECT_EQ(shown(kvtest::read_file(out)), shown(piped.out));
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// The installed program writes the same bytes to standard output, binary: NUL, CR and LF unchanged.
TEST(Frame, TheProgramPrintsToStandardOutputInBinary) {
  const char* bin = std::getenv("KV_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KV_BIN_DIR is not set";
  const std::string in = kvtest::temp_path("bin-in.ras");
  const std::string out = kvtest::temp_path("bin-out.prn");
  kvtest::write_file(in, image_file());
  const std::string command =
      std::string(bin) + "/rfprint -pEpsonFX85_144dpi " + in + " >" + out + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown(kvtest::read_file(out)), shown(rfprint_run({"-pEpsonFX85_144dpi"}, image_file()).out));
  const int usage = std::system((std::string(bin) + "/rfprint 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(usage), 255);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// A print starts without the window library: SDL (and all it pulls in) is loaded for the screen only.
TEST(Frame, APrintLoadsNoWindowLibrary) {
  const char* bin = std::getenv("KV_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KV_BIN_DIR is not set";
  const std::string in = kvtest::temp_path("libs-in.ras");
  const std::string log = kvtest::temp_path("libs-loaded.txt");
  kvtest::write_file(in, image_file());
  const std::string command =
      "LD_DEBUG=libs " + std::string(bin) + "/rfprint -pHPLaserJetII " + in + " >/dev/null 2>" + log;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string loaded = kvtest::read_file(log);
  EXPECT_NE(loaded.find("libc.so.6"), std::string::npos) << "the loader listed no library:\n" << loaded;
  EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << loaded;
  std::filesystem::remove(in);
  std::filesystem::remove(log);
}

TEST(Frame, TheScreenSendsNoPrinterBytes) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no display that a person could see
  const std::string in = kvtest::temp_path("screen-in.ras");
  const std::string out = kvtest::temp_path("screen-out.prn");
  kvtest::write_file(in, image_file());
  const RunResult r = rfprint_run({"-pScreen", in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(messages(r.err), "failed to set EGA videomode\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(kvtest::read_file(out), "");
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// A print that fails ends with status 1, its messages as they are.
TEST(Frame, AFailedPrintEndsWithStatus1) {
  struct Case {
    const char* medium;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"HPLaserJetII",
       "PrinterSendTokenString : PrinterWrite\nPrinterOpen () 2 failed\nPrinterOpen failed\n"},
      {"Diconix150", "PrinterSendTokenString : PrinterWrite\n"},  // the first line's header
      // the prologue, and then slot 1 at close (graphics mode never started)
      {"Postscript_75dpi", "PrinterSendTokenString : PrinterWrite\nPrinterSendTokenString : PrinterWrite\n"},
  };
  const std::string in = kvtest::temp_path("full-in.ras");
  kvtest::write_file(in, image_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    const RunResult r = rfprint_run({std::string("-p") + c.medium, in, "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(messages(r.err), c.message);
  }
  std::filesystem::remove(in);
}

// Printer streams that stop taking bytes part way: before the last byte (slot 1 fails at close) and in
// the middle of a graphics line.
TEST(Frame, AStreamThatFillsUpFailsThePrint) {
  const std::string file = image_file();
  const std::string whole = rfprint_run({"-pHPLaserJetII"}, file).out;
  struct Case {
    const char* medium;
    size_t limit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"HPLaserJetII", whole.size() - 1, "PrinterSendTokenString : PrinterWrite\n"},
      {"Postscript_75dpi", 200,
       "PrinterSendGraphics : PrinterWrite\nPrinterSendTokenString : PrinterWrite\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    rfprint_test::LimitedSink sink(c.limit);
    std::ostream printer(&sink);
    std::istringstream in(file);
    std::ostringstream err;
    EXPECT_EQ(rfprint::run({"rfprint", std::string("-p") + c.medium}, in, printer, err), 1);
    EXPECT_EQ(messages(err.str()), c.message);
    EXPECT_EQ(sink.taken().size(), c.limit);
  }
}

// A printer stream that buffers, as a file does, takes the job's bytes as its buffer fills and the rest
// when the job closes: a stream that cannot take the last of them fails the close, and so the print.
TEST(Frame, AStreamThatCannotTakeTheLastBytesFailsTheClose) {
  const std::string file = image_file();
  const std::string whole = rfprint_run({"-pHPLaserJetII"}, file).out;
  for (size_t buffer : {size_t{64}, size_t{1} << 20}) {
    SCOPED_TRACE(buffer);
    rfprint_test::BufferedSink sink(whole.size() - 1, buffer);
    std::ostream printer(&sink);
    std::istringstream in(file);
    std::ostringstream err;
    EXPECT_EQ(rfprint::run({"rfprint", "-pHPLaserJetII"}, in, printer, err), 1);
    EXPECT_EQ(messages(err.str()), "PrinterClose : PrinterWrite\n");
    EXPECT_EQ(shown(sink.taken()), shown(whole.substr(0, whole.size() - 1)));
  }
}

}  // namespace

// The program frame: banner, command line, section selection, files, fatal messages and the section
// protocol, run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "package_version.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::list;
using kvtest::messages;

// The program ends its usage message with a blank line, so the tests that expect this text add one
// more newline to it. The name in it is the one list() runs the program under;
// UsageNamesTheProgramAsInvoked covers another name.
constexpr const char* kUsage = "Usage : mfprint [-p[h|[n]|[r]|s]] [ifname [ofname]]\n";

// A header whose three sections are all empty (offsets 0).
std::string empty_file() {
  return kvtest::MeasurementBuilder().header().bytes();
}

// The letters of the sections whose titles the listing shows, in listing order.
std::string sections_listed(const std::string& out) {
  // The titles carry fixed offsets, so this helper fits only files whose sections are all empty.
  // Such sections take up no bytes, and their titles all stand at 0x1c = 28, the length of the
  // header.
  struct Title {
    const char* line;
    char letter;
  };
  // The section titles have no line end here because an empty section's title line goes on with
  // the word Empty, while the header's title fills its line.
  const Title titles[] = {
      {"000000 FILE_HEADER\n", 'h'},
      {"00001c NEW MEASUREMENT", 'n'},
      {"00001c REF MEASUREMENT", 'r'},
      {"00001c SETTINGS", 's'},
  };
  std::string letters;
  // The search tests presence only and the letters come out in table order, which is why the case
  // "-psh" expects "hs".
  for (const Title& t : titles) {
    if (out.find(t.line) != std::string::npos) letters += t.letter;
  }
  return letters;
}

// Changes into a fresh folder for the test's lifetime, so that relative file names land there.
class InTempFolder {
 public:
  // The current folder has to be taken before the body changes it, since the destructor returns to
  // it.
  explicit InTempFolder(const std::string& name) : old_(std::filesystem::current_path()) {
    dir_ = kvtest::temp_path(name);
    // Clears what an earlier run may have left behind, so each test starts with an empty folder.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~InTempFolder() {
    // Leaves the folder before deleting it, as some systems refuse to remove the current folder.
    // Going back first also makes a relative dir_ mean the same folder as it did in the
    // constructor.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // A copy's destructor would change folders and delete dir_ while the first object still relies
  // on it.
  InTempFolder(const InTempFolder&) = delete;
  InTempFolder& operator=(const InTempFolder&) = delete;

 private:
  // The working folder belongs to the whole process, so later tests in the same run depend on its
  // being restored.
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

TEST(Frame, ListingBeginsWithBannerHeadingsAndTheHeader) {
  kvtest::RunResult r = list(empty_file());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      r.out.starts_with("Offset Field-Name           Contents          --> Interpretation\n"
                        "\n"
                        "000000 FILE_HEADER\n"
                        "000000   identification     71 76 82 41\n"
                        "000004   version_number     00 04             --> 4\n"))
      << r.out;
  // The whole error output is compared here, banner included. Most other tests compare
  // messages(r.err), whose expected texts hold no banner. Because the banner goes to the error
  // output, the listing itself begins with the headings.
  EXPECT_EQ(r.err,
            "KV6040/KV6045 - Measurement File Print Utility, Version 2.01\n"
            "Linux edition, free to copy and use.\n");
}

// The -p letters select sections; without -p the header alone is listed.
TEST(Frame, OptionsSelectTheSections) {
  struct Case {
    std::vector<std::string> args;
    std::string sections;
  };
  // Letters add up across arguments and repeats change nothing. A bare "-p" selects all four, even
  // after a narrower option: "-pn" followed by "-p" gives "hnrs".
  const Case cases[] = {
      {{}, "h"},        {{"-p"}, "hnrs"},       {{"-pn"}, "n"},          {{"-ph", "-ps"}, "hs"},
      {{"-psh"}, "hs"}, {{"-prr", "-pr"}, "r"}, {{"-pn", "-p"}, "hnrs"}, {{"-pnrs"}, "nrs"},
  };
  for (const Case& c : cases) {
    kvtest::RunResult r = list(empty_file(), c.args);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args) << messages(r.err);
    EXPECT_EQ(sections_listed(r.out), c.sections) << testing::PrintToString(c.args);
    // The headings come first whichever sections are chosen, so also when the header is left out,
    // as with "-pn".
    EXPECT_TRUE(r.out.starts_with(kvtest::kHeadings));
  }
}

TEST(Frame, BadOptionsAndTooManyFilesEndWithTheUsageLine) {
  struct Case {
    std::vector<std::string> args;
    std::string messages;
  };
  const std::string usage = std::string(kUsage) + "\n";
  // The message quotes the whole argument, not the offending letter: "-pnx" is named although n is
  // valid. Letters are case-sensitive, and "--" is not an end-of-options mark. In the last case
  // the options end at "a", so "-ph" and "c" count as file names too; that makes three, and the
  // usage line comes without a message before it.
  const Case cases[] = {
      {{"-px"}, "-px : Invalid option\n" + usage},
      {{"-pH"}, "-pH : Invalid option\n" + usage},
      {{"-ph", "-pnx"}, "-pnx : Invalid option\n" + usage},
      {{"-x"}, "-x : Unknown option\n" + usage},
      {{"-qx"}, "-qx : Unknown option\n" + usage},
      {{"-d"}, "-d : Unknown option\n" + usage},
      {{"-"}, "- : Unknown option\n" + usage},
      {{"-P"}, "-P : Unknown option\n" + usage},
      {{"--", "a"}, "-- : Unknown option\n" + usage},
      {{"a", "b", "c"}, usage},
      {{"-p", "a", "-ph", "c"}, usage},
  };
  for (const Case& c : cases) {
    // The standard input holds a valid file, so an empty output shows that the program stopped
    // before listing and not for lack of input.
    kvtest::RunResult r = list(empty_file(), c.args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(messages(r.err), c.messages) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << "nothing is opened or listed";
  }
}

TEST(Frame, UsageNamesTheProgramAsInvoked) {
  // Calls run_program directly to choose the program name, which the usage line must repeat
  // unchanged, path included.
  kvtest::RunResult r = kvtest::run_program(mfprint::run, {"./bin/mfp", "-x"}, empty_file());
  EXPECT_EQ(messages(r.err),
            "-x : Unknown option\nUsage : ./bin/mfp [-p[h|[n]|[r]|s]] [ifname [ofname]]\n\n");
}

// --help and --version answer on the standard output alone, with status 0; only as the one argument; with
// anything else they are unknown options as before.
TEST(Frame, HelpAndVersionAsTheOneArgument) {
  kvtest::RunResult r = kvtest::run_program(mfprint::run, {"./bin/mfp", "--help"});
  EXPECT_EQ(r.status, 0);
  // Empty means that even the banner is missing from the error output, unlike in a normal run.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("Usage : ./bin/mfp [-p[h|[n]|[r]|s]] [ifname [ofname]]\n  -p[h|[n]|[r]|s] "))
      << r.out;
  for (const char* line : {"\n  ifname ", "\n  ofname ", "\n  --help ", "\n  --version "}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(r.out.ends_with("\n"));
  r = kvtest::run_program(mfprint::run, {"mfprint", "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The package name and version are macros that join the neighbouring string literals, so this
  // text follows package_version.h, while 2.01 is written out here and in the banner.
  EXPECT_EQ(r.out,
            "KV6040/KV6045 - Measurement File Print Utility, Version 2.01\n"
            "mfprint 2.01 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n");
  const std::string usage = std::string(kUsage) + "\n";
  // The first argument that is not accepted gets named: "--version" before "--help", but "--help"
  // after the valid "-ph".
  const struct {
    std::vector<std::string> args;
    std::string message;
  } others[] = {
      {{"--help", "a"}, "--help : Unknown option\n"},
      {{"--version", "--help"}, "--version : Unknown option\n"},
      {{"-ph", "--help"}, "--help : Unknown option\n"},
  };
  for (const auto& c : others) {
    r = list(empty_file(), c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(messages(r.err), c.message + std::string(kUsage) + "\n");
  }
}

TEST(Frame, ReadsTheInputFileAndWritesTheOutputFile) {
  InTempFolder here("frame-files");
  kvtest::write_file("data.bin", empty_file());

  // Every argument after the first file name is a file name, even one that begins with '-'.
  kvtest::RunResult r = list("", {"data.bin", "-ph"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // "-ph" is the output file's name here, not an option. The header alone is listed because that
  // is the default, which the comparison with a run without arguments confirms.
  std::string listing = kvtest::read_file("-ph");
  EXPECT_TRUE(listing.starts_with(std::string(kvtest::kHeadings) + "000000 FILE_HEADER\n")) << listing;
  EXPECT_EQ(listing, list(empty_file()).out) << "the same listing as from standard input";

  // An existing output is truncated.
  kvtest::write_file("out.txt", std::string(5000, 'x'));
  EXPECT_EQ(list("", {"-p", "data.bin", "out.txt"}).status, 0);
  EXPECT_EQ(sections_listed(kvtest::read_file("out.txt")), "hnrs");
}

TEST(Frame, FilesThatCannotBeOpenedOrCreated) {
  InTempFolder here("frame-bad-files");
  kvtest::write_file("data.bin", empty_file());
  // A folder needs its own case as input: on Linux, fopen can open one for reading, and only the
  // reads fail.
  std::filesystem::create_directory("folder");
  struct Case {
    std::vector<std::string> args;
    std::string messages;
  };
  // Missing parent folders are not created for the output. In the last case the two names differ
  // as text but lead to the same file, so comparing the strings would not reveal the clash.
  const Case cases[] = {
      {{"missing.bin"}, "missing.bin : Cannot open\n"},
      {{"folder"}, "folder : Cannot open\n"},
      {{"data.bin", "no/such/folder/out.txt"}, "no/such/folder/out.txt : Cannot create\n"},
      {{"data.bin", "folder"}, "folder : Cannot create\n"},
      {{"data.bin", "./data.bin"}, "./data.bin : Cannot create\n"},  // would destroy the input
  };
  for (const Case& c : cases) {
    // The standard input holds a valid file, so falling back to it after a failed open would show
    // up as output.
    kvtest::RunResult r = list(empty_file(), c.args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(messages(r.err), c.messages);
    EXPECT_EQ(r.out, "");
  }
  // Opening a file for writing normally truncates it, so unchanged contents show that the clash
  // was found before that point.
  EXPECT_EQ(kvtest::read_file("data.bin"), empty_file());
  EXPECT_FALSE(std::filesystem::exists("missing.bin"));
}

TEST(Frame, FatalKeepsWhatWasListed) {
  std::string file = empty_file().substr(0, 12);  // ends inside offset_new_meas
  kvtest::RunResult r = list(file, {"-ph"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(messages(r.err), "<stdin> : Premature EOF\n");
  // offset_new_meas takes bytes 10 to 13, but the input ends after byte 11. The field name is
  // written before its value is read, so the listing stops right after the name, without padding
  // or line end.
  EXPECT_TRUE(
      r.out.ends_with("000008   hw_configuration   2d                --> KV6045 200Mhz 6 Pods\n"
                      "000009   sw_configuration   2d                --> KV6045 200Mhz 6 Pods\n"
                      "00000a   offset_new_meas"))
      << r.out;
}

TEST(Frame, FatalNamesTheInputFile) {
  InTempFolder here("frame-input-name");
  // These two letters are 71 76, the first half of a correct identification. The field is cut
  // short, so the message is about the end of the file and not about a bad identification.
  kvtest::write_file("short.mf", "qv");
  kvtest::RunResult r = list("", {"short.mf", "listing.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(messages(r.err), "short.mf : Premature EOF\n");
  // The output file stays in place after a fatal error and holds everything listed up to it.
  EXPECT_EQ(kvtest::read_file("listing.txt"),
            std::string(kvtest::kHeadings) + "000000 FILE_HEADER\n000000   identification");
}

TEST(Frame, AFileOfOnlyAHeaderListsItsHeaderButNotASectionBeyondIt) {
  kvtest::MeasurementBuilder b;
  b.header({.offset_new_meas = 200});
  EXPECT_EQ(b.size(), 28u);
  // With only the header selected the offset is listed but not followed, so 200 does no harm in a
  // file of 28 bytes.
  EXPECT_EQ(list(b.bytes(), {"-ph"}).status, 0);
  kvtest::RunResult r = list(b.bytes(), {"-pn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(messages(r.err), "<stdin> : Premature EOF\n");
  // The skip to the offset fails before the title is written, so only the headings remain.
  EXPECT_EQ(r.out, kvtest::kHeadings);
}

// The section protocol, on its own: selection, skip, title line, empty marker, forward reading only.
TEST(SectionProtocol, SkipsToTheOffsetAndListsTheTitle) {
  struct Case {
    unsigned selection;
    uint32_t offset;
    bool entered;
    bool completed;
    uint32_t read;
    std::string out;
    std::string err;
  };
  // The walk stands at 2 when the section is entered. An unselected section leaves it there,
  // whatever its offset. Offset 5 skips three bytes, offset 2 skips none, and 0 means empty.
  // Offset 1 lies behind the position and cannot be reached by reading forward. Offset 9 lies past
  // the 8 bytes of input, so all 8 are read before the error.
  const Case cases[] = {
      {kvfile::kSettings, 5, false, true, 2, "", ""},
      {kvfile::kRefMeas, 5, true, true, 5, "000005 REF MEASUREMENT", ""},
      {kvfile::kRefMeas, 2, true, true, 2, "000002 REF MEASUREMENT", ""},
      {kvfile::kRefMeas, 0, false, true, 2, "000002 REF MEASUREMENT                        Empty\n\n", ""},
      {kvfile::kRefMeas, 1, false, false, 2, "", "Unexpected I/O error\n"},
      {kvfile::kRefMeas, 9, false, false, 8, "", "block.mf : Premature EOF\n"},
  };
  for (const Case& c : cases) {
    bool entered = false;
    kvtest::BlockResult r = kvtest::list_block(
        [&](kvfile::Walk& w) {
          w.report(false);  // as the header leaves it when not listed
          // Puts a name on the walk first, so the depth of 0 checked below has to come from
          // enter_section.
          w.push("x");
          w.skip(2);
          // A fatal error leaves the lambda before this assignment, so entered stays false in the
          // cases that do not complete.
          entered = w.enter_section(kvfile::kRefMeas, c.offset, "REF MEASUREMENT");
        },
        "12345678", 0, 3, "block.mf", c.selection);
    EXPECT_EQ(r.completed, c.completed) << "offset " << c.offset;
    EXPECT_EQ(entered, c.entered) << "offset " << c.offset;
    EXPECT_EQ(r.offset, c.read) << "offset " << c.offset;
    EXPECT_EQ(r.out, c.out) << "offset " << c.offset;
    EXPECT_EQ(r.err, c.err) << "offset " << c.offset;
    if (c.completed && c.selection == kvfile::kRefMeas) {
      EXPECT_EQ(r.depth, 0) << "the title is level 0";
    }
  }
}

}  // namespace

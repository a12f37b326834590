// The command line, the run from banner to exit status, and what happens to bad input and bad output.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "kvfile/raster/conversion.h"
#include "package_version.h"
#include "tests/conversion/pictures.h"

namespace {

using namespace rfconvtest;

// A small depth-2 picture on standard input.
const RasterFile kSmall(5, 3, 2, noise);

// Drives the converter through its command line and checks messages, exit status and files. Most
// tests feed a small picture to convert and compare the whole error text, which starts with the
// banner, goes on with the Input line once a header has been read, and ends with the Output line
// or an error. The colour test calls the parser itself, because the colour map can be seen there
// entry by entry. Tests that need files make them under temporary names and remove them at the
// end.
TEST(CommandLine, AcceptedOptions) {
  const char* accepted[] = {
      "-b3",
      "-b0:5",
      "-b9:9",
      "-b0",
      "-s2",
      "-s2:3",
      "-s9:9",
      "-c1=0",
      "-c1=0:0:0",
      "-c0=1:2",
      "-c255=255:255:255",
      "-f",
      "-fg",
      "-fc",
      "-fp",
      "-fs",
      "-fn",
      "-i",
      "-ix",
      "-r",
      "-rotate",
      "-p1=3",
      "-p3=15",
      "-p0=0",
      "-c007=0",
      "-s01",
  };
  for (const char* option : accepted) {
    SCOPED_TRACE(option);
    kvtest::RunResult r = convert({option}, kSmall.bytes());
    EXPECT_EQ(r.status, 0);
    // Both rejections, Invalid option and Unknown option, contain this word, so its absence shows
    // that the option was taken.
    EXPECT_EQ(r.err.find("option"), std::string::npos) << r.err;
    EXPECT_FALSE(r.out.empty());
  }
}

// A known letter with a bad value is Invalid, while a letter that no option has is Unknown, and
// letter case counts. The long numbers are chosen so that wrapping would hide the error: 65537
// would become the valid scale 1, and 65539 the valid pixel value 3.
TEST(CommandLine, RejectedOptions) {
  struct Case {
    const char* option;
    const char* message;
  } cases[] = {
      {"-b3:0", "Invalid"},
      {"-b10", "Invalid"},
      {"-b", "Invalid"},
      {"-b3:", "Invalid"},
      {"-b3x", "Invalid"},
      {"-b:3", "Invalid"},
      {"-s0", "Invalid"},
      {"-s", "Invalid"},
      {"-s2:0", "Invalid"},
      {"-s10", "Invalid"},
      {"-s2:3:4", "Invalid"},
      {"-c256=0", "Invalid"},
      {"-c1=", "Invalid"},
      {"-c1=1:2:3:4", "Invalid"},
      {"-c1", "Invalid"},
      {"-c=1", "Invalid"},
      {"-c1=256", "Invalid"},
      {"-c1=1:2:", "Invalid"},
      {"-c1 =1", "Invalid"},
      {"-fx", "Invalid"},
      {"-fgg", "Invalid"},
      {"-fG", "Invalid"},
      {"-p4=0", "Invalid"},
      {"-p1=256", "Invalid"},
      {"-p1", "Invalid"},
      {"-p1=", "Invalid"},
      {"-p=1", "Invalid"},
      {"-p1=2x", "Invalid"},
      // Numbers too long for 16 bits are not taken modulo 65536.
      {"-s65537", "Invalid"},
      {"-b65536", "Invalid"},
      {"-c65536=0", "Invalid"},
      {"-p65539=1", "Invalid"},
      {"-c1=65536", "Invalid"},
      {"-s99999999999999999999999", "Invalid"},
      {"-x", "Unknown"},
      {"-", "Unknown"},
      {"-B3", "Unknown"},
      {"--b3", "Unknown"},
      {"-F", "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The test does not create this input file. Since the expected text has no Cannot open
    // message, the bad option must end the run before the file is opened.
    kvtest::RunResult r = convert({c.option, "never-read.ras"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kBanner + c.option + " : " + c.message + " option\n" + kUsage);
    EXPECT_EQ(r.out, "");
  }
}

// Too many names get no message of their own. As a and b are not created here, a run that tried to
// open its input first would print more than the usage line.
TEST(CommandLine, ThirdFileNameIsTheUsageLineAlone) {
  kvtest::RunResult r = convert({"a", "b", "c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kBanner + kUsage);
}

TEST(CommandLine, UsageLineNamesTheProgramAsInvoked) {
  // The first element stands for the program name, which the usage line must repeat with its
  // directory.
  kvtest::RunResult r = kvtest::run_program(rfconv::run, {"/usr/bin/conv", "-x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("-x : Unknown option\nUsage : /usr/bin/conv [-b<w>[:<h>]]"), std::string::npos);
}

// --help and --version answer on the standard output alone, with status 0; only as the one argument; with
// anything else they are unknown options as before.
TEST(CommandLine, HelpAndVersionAsTheOneArgument) {
  kvtest::RunResult r = kvtest::run_program(rfconv::run, {"/usr/bin/conv", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The program name starts at index 8, after "Usage : ", so the search from there finds the blank
  // behind it. The rest of the usage line is kept and only the name is exchanged.
  const std::string usage = "Usage : /usr/bin/conv" + kUsage.substr(kUsage.find(' ', 8));
  EXPECT_TRUE(r.out.starts_with(usage + "  -b<w>[:<h>] ")) << r.out;
  // The leading line break and two blanks tie each option to the start of its own help line, so a
  // mention in the usage line or in another option's text does not count.
  for (const char* line : {"\n  -c<i>=<R>:<G>:<B> ", "\n  -fg|-fc|-fp|-fs|-fn ", "\n  -i ", "\n  -p<cv>=<i> ",
                           "\n  -r ", "\n  -s<w>[:<h>] ", "\n  --help ", "\n  --version "}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  r = convert({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "KV6040/KV6045 - Raster File Conversion Utility, Version 2.0\n"
            "rfconv 2.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } others[] = {
      {{"--help", "a.ras"}, "--help : Unknown option\n"},
      {{"--version", "--help"}, "--version : Unknown option\n"},
      {{"-r", "--help"}, "--help : Unknown option\n"},
  };
  // The first unknown option in the list is the one reported: --version ahead of --help, but
  // --help after the valid -r.
  for (const auto& c : others) {
    r = convert(c.args, kSmall.bytes());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kBanner + c.message + kUsage);
    EXPECT_EQ(r.out, "");
  }
}

// The map runs from pixel value to colour index and starts as 0, 1, 2, 3; -i reverses its four
// entries as they are at that moment. So -p0=5 then -i gives 5, 1, 2, 3 and then 3, 2, 1, 5, while
// -i then -p0=5 gives 3, 2, 1, 0 and then 5, 2, 1, 0.
TEST(CommandLine, OptionsTakeEffectInOrder) {
  RasterFile file(4, 3, 2, noise);
  struct Case {
    std::vector<std::string> args;
    std::array<unsigned, 4> map;
    int sx, sy, bw, bh;
  } cases[] = {
      {{"-p0=5", "-i"}, {3, 2, 1, 5}, 1, 1, 0, 0},  {{"-i", "-p0=5"}, {5, 2, 1, 0}, 1, 1, 0, 0},
      {{"-i", "-i"}, {0, 1, 2, 3}, 1, 1, 0, 0},     {{"-p2=7", "-p2=9"}, {0, 1, 9, 3}, 1, 1, 0, 0},
      {{"-s2:3", "-s4"}, {0, 1, 2, 3}, 4, 3, 0, 0},  // sy keeps its value
      {{"-b0:5", "-b3"}, {0, 1, 2, 3}, 1, 1, 3, 5},  // bh keeps its value
      {{"-b3"}, {0, 1, 2, 3}, 1, 1, 3, 0},          {{"-b0:5"}, {0, 1, 2, 3}, 1, 1, 0, 5},
      {{"-f"}, {0, 1, 2, 3}, 1, 1, 0, 0},  // -f alone leaves the format as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The format goes first so that the case's own options act after it; the case with a bare -f
    // relies on this.
    std::vector<std::string> args = {"-fs"};  // the values themselves as bytes
    args.insert(args.end(), c.args.begin(), c.args.end());
    kvtest::RunResult r = convert(args, file.bytes());
    ASSERT_EQ(r.status, 0) << r.err;
    // The last member repeats the mapping of value 3, so a case that remaps 3, like a single -i
    // where it becomes 0, carries the new value in both places.
    Expect e{&file, c.sx, c.sy, c.bw, c.bh, false, c.map, c.map[3]};
    expect_sun_values(r.out, e);
  }
}

// -c sets the components it gives, red first, and leaves the others of the entry as they were: the
// initial colour or what an earlier -c set. No other entry changes.
TEST(CommandLine, ColourComponentsNotGivenKeepTheirValues) {
  struct Change {
    size_t entry;
    kvfile::Rgb rgb;
  };
  struct Case {
    std::vector<std::string> options;
    // These are the entries after all options of the case: -c200=1:2:3 followed by -c200=4 leaves
    // 4, 2, 3. Entry 1 starts as 170 in each component, so -c1=0 clears its red alone.
    std::vector<Change> changes;  // the entries that differ from the initial map
  } cases[] = {
      {{"-c1=0"}, {{1, {0, 170, 170}}}},
      {{"-c2=7:9"}, {{2, {7, 9, 85}}}},
      {{"-c0=1:2:3", "-c0=40"}, {{0, {40, 2, 3}}}},
      {{"-c0=1:2:3", "-c0=40:50"}, {{0, {40, 50, 3}}}},
      {{"-c200=1:2:3", "-c200=4", "-c3=6:7"}, {{3, {6, 7, 0}}, {200, {4, 2, 3}}}},
      {{"-c255=255"}, {{255, {255, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // The parser expects the program name as the first element, as main receives it.
    std::vector<std::string> args = {"rfconv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    kvfile::Conversion conv;
    // An empty result means that the whole line was accepted; otherwise the map below would not be
    // worth comparing.
    ASSERT_TRUE(rfconv::parse_command_line(args, conv).empty());
    kvfile::ColourMap expected = kvfile::initial_colour_map();
    for (const Change& change : c.changes) expected[change.entry] = change.rgb;
    // All entries are compared, not just the changed ones, so a -c that spills into a neighbouring
    // entry fails as well.
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(conv.colour_map[i].red, expected[i].red);
      EXPECT_EQ(conv.colour_map[i].green, expected[i].green);
      EXPECT_EQ(conv.colour_map[i].blue, expected[i].blue);
    }
  }
}

TEST(CommandLine, FirstNonOptionEndsTheOptions) {
  const std::string dir = kvtest::temp_path("first-name");
  std::filesystem::create_directories(dir);
  kvtest::write_file(dir + "/in.ras", kSmall.bytes());
  const auto cwd = std::filesystem::current_path();
  // The output name must begin with a dash to look like an option, so it cannot carry a directory
  // in front. The run therefore happens inside the directory.
  std::filesystem::current_path(dir);
  kvtest::RunResult r = convert({"in.ras", "-r"});  // "-r" is the output file
  // The working directory belongs to the whole process. It is put back before the checks so that
  // neither they nor later tests depend on it, and before the directory is removed.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(r.status, 0) << r.err;
  // The name -r has no extension, so the format stays GIF. Had it been read as an option, the
  // picture would have gone to standard output and this file would not exist.
  EXPECT_EQ(kvtest::read_file(dir + "/-r").substr(0, 6), "GIF87a");
  std::filesystem::remove_all(dir);
}

TEST(Run, NoArgumentsConvertsStandardInputToGifOnStandardOutput) {
  kvtest::RunResult r = convert({}, kSmall.bytes());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kBanner + "Input : Version 0, Width = 5, Height = 3, Depth = 2\n" +
                       "Output: GIF Version 87a, Width = 5, Height = 3, Depth = 2\n");
  EXPECT_EQ(r.out.substr(0, 6), "GIF87a");
  // 0x3B is the GIF trailer, so the file was written to its end.
  EXPECT_EQ(r.out.back(), '\x3B');
}

TEST(Run, FilesNamedOnTheCommandLine) {
  const std::string in = kvtest::temp_path("named-in.ras"), out = kvtest::temp_path("named-out.ras");
  kvtest::write_file(in, kSmall.bytes());
  // The text on standard input is no raster file, so a run that read it in place of the named file
  // would fail. With -fc and nothing else the output must equal the input.
  kvtest::RunResult r = convert({"-fc", in, out}, "not read");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(kvtest::read_file(out), kSmall.bytes());
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(Run, InputAndOutputFailures) {
  const std::string missing = kvtest::temp_path("no-such-file.ras");
  const std::string in = kvtest::temp_path("fail-in.ras");
  const std::string no_dir = kvtest::temp_path("no-such-dir") + "/out.gif";
  kvtest::write_file(in, kSmall.bytes());
  // Errors found after the header has been read follow this line. A file that cannot be opened or
  // does not start as a raster file is reported without it.
  const std::string input_line = "Input : Version 0, Width = 5, Height = 3, Depth = 2\n";
  // The short pictures stop at 20 bytes, four past the 16-byte header, and are tried both straight
  // and turned. /dev/full is a Linux device that refuses each write as if the disk were full. That
  // failure comes after the Output line and gives status 255, unlike the errors found earlier,
  // which give 1.
  struct Case {
    std::vector<std::string> args;
    std::string stdin_bytes;
    int status;
    std::string err;  // after the banner
  } cases[] = {
      {{missing}, "", 1, missing + " : Cannot open\n"},
      {{in, no_dir}, "", 1, input_line + no_dir + " : Cannot create\n"},
      {{}, "GIF87a", 1, "<stdin> : No KV6040/6045 raster file\n"},
      {{},
       kvtest::raster_header(5, 3, 3),
       1,
       "Input : Version 0, Width = 5, Height = 3, Depth = 3\n"
       "Corvina raster file should have a depth of 1 or 2\n"},
      {{},
       kvtest::raster_header(-5, 3, 2),
       1,
       "Input : Version 0, Width = -5, Height = 3, Depth = 2\n<stdin> : Bad image size\n"},
      {{},
       kvtest::raster_header(5, 0xFFFF, 1),
       1,
       "Input : Version 0, Width = 5, Height = -1, Depth = 1\n<stdin> : Bad image size\n"},
      {{}, kSmall.bytes(20), 1, input_line + "<stdin> : Premature EOF\n"},
      {{"-r"}, kSmall.bytes(20), 1, input_line + "<stdin> : Premature EOF\n"},
      {{"-fs", in, "/dev/full"},
       "",
       255,
       input_line + "Output: SUN, Width = 5, Height = 3, Depth = 2\n/dev/full : Write error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    kvtest::RunResult r = convert(c.args, c.stdin_bytes);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, kBanner + c.err);
  }
  std::remove(in.c_str());
}

// Every error that the command line, the input, the header or the options decide ends the run before the
// output is made: a file in the output's place keeps its contents, and none is created.
TEST(Run, AFailedRunLeavesTheOutputFileAlone) {
  const std::string in = kvtest::temp_path("alone-in.ras");
  const std::string out = kvtest::temp_path("alone-out.img");
  const std::string missing = kvtest::temp_path("alone-none.ras");
  const std::string input_line = "Input : Version 0, Width = 5, Height = 3, Depth = 2\n";
  struct Case {
    std::vector<std::string> args;  // "IN" and "OUT" stand for the two files
    std::string dump;               // the bytes of IN
    std::string err;                // after the banner
    // The library to load for -fn in place of the host's own choice; null keeps that choice.
    const char* png_library = nullptr;
  };
  // The limits are each just passed or clearly passed: index 16 needs a seventeenth colour, index
  // 4 a fifth, and 4000 columns scaled by 9 make 36000, above the 32767 that a signed 16-bit width
  // can hold.
  const std::vector<Case> cases = {
      {{"-x", "IN", "OUT"}, kSmall.bytes(), "-x : Unknown option\n" + kUsage},
      {{"-b10", "IN", "OUT"}, kSmall.bytes(), "-b10 : Invalid option\n" + kUsage},
      {{"IN", "OUT", "third"}, kSmall.bytes(), kUsage},
      {{missing, "OUT"}, "", missing + " : Cannot open\n"},
      {{"IN", "OUT"}, "GIF87a", "IN : No KV6040/6045 raster file\n"},
      {{"IN", "OUT"},
       kvtest::raster_header(5, 3, 3),
       "Input : Version 0, Width = 5, Height = 3, Depth = 3\n"
       "Corvina raster file should have a depth of 1 or 2\n"},
      {{"IN", "OUT"}, kSmall.bytes(20), input_line + "IN : Premature EOF\n"},
      // the writer's limits, known from the header and the options
      {{"-p3=16", "IN", "OUT"}, kSmall.bytes(), input_line + "The GIF image requires more than 16 colors\n"},
      {{"-p1=16", "IN", "OUT"},
       RasterFile(5, 3, 1, noise).bytes(),
       "Input : Version 0, Width = 5, Height = 3, Depth = 1\nThe GIF image requires more than 16 colors\n"},
      {{"-fc", "-p3=4", "IN", "OUT"},
       kSmall.bytes(),
       input_line + "Corvina image requires more than 4 colors\n"},
      {{"-fn", "IN", "OUT"},
       kvtest::raster_header(0, 0, 2),
       "Input : Version 0, Width = 0, Height = 0, Depth = 2\nThe PNG image requires at least one pixel\n"},
      {{"-fc", "-s9", "IN", "OUT"},
       RasterFile(4000, 1, 1).bytes(),
       "Input : Version 0, Width = 4000, Height = 1, Depth = 1\nOutput image too large\n"},
      {{"-fn", "IN", "OUT"},
       kSmall.bytes(),
       input_line + "libKV-none.so.16 : cannot load the PNG library (Debian package libpng16-16)\n",
       "libKV-none.so.16"},
  };
  for (const Case& c : cases) {
    // Each case runs twice, since overwriting a file and leaving a new one behind are separate
    // ways to fail.
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + (existed ? ", the output there" : ", no output"));
      kvtest::write_file(in, c.dump);
      // Starts each pass without an output file, so that what is found afterwards comes from this
      // run or from the line below.
      std::remove(out.c_str());
      if (existed) kvtest::write_file(out, "precious\n");
      std::vector<std::string> args;
      for (const std::string& a : c.args) args.push_back(a == "IN" ? in : a == "OUT" ? out : a);
      std::string err = c.err;
      // The search includes the blank and colon, so the word Input is not touched, but only the
      // two letters are replaced. The loop ends because the path put in does not form "IN :"
      // again; it ends in .ras.
      for (size_t at; (at = err.find("IN :")) != std::string::npos;) err.replace(at, 2, in);
      // A new host for each run keeps the library name of one case out of the next.
      rfconv::Host host;
      if (c.png_library != nullptr) host.png_library = c.png_library;
      const kvtest::RunResult r = convert(args, "not read", host);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, kBanner + err);
      EXPECT_EQ(r.out, "");
      if (existed) {
        EXPECT_EQ(kvtest::read_file(out), "precious\n");
      } else {
        EXPECT_FALSE(std::filesystem::exists(out));
      }
    }
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(Run, TruncatedFileLeavesNoOutputFile) {
  const std::string in = kvtest::temp_path("cut.ras"), out = kvtest::temp_path("cut.gif");
  RasterFile file(64, 40, 1, screen);
  // The header takes 16 bytes and a row of 64 one-bit pixels takes 8, so the file holds 39 full
  // rows and 3 bytes of the last: 331 bytes of 336. The cut is as late as the last row, and still
  // no output may appear.
  kvtest::write_file(in, file.bytes(16 + 8 * 39 + 3));
  // A file left from an earlier run would make the final check fail for the wrong reason.
  std::remove(out.c_str());
  kvtest::RunResult r = convert({in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            kBanner + "Input : Version 0, Width = 64, Height = 40, Depth = 1\n" + in + " : Premature EOF\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  std::remove(in.c_str());
}

// The picture has no pixels, so the output is border alone: one column on each side and two rows
// above and below make 2 by 4. The header by itself is the complete input file.
TEST(Run, WidthAndHeightZeroAreValid) {
  kvtest::RunResult r = convert({"-fs", "-b1:2"}, kvtest::raster_header(0, 0, 2));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Output: SUN, Width = 2, Height = 4, Depth = 2\n"), std::string::npos);
  RasterFile empty(0, 0, 2);
  expect_sun_values(r.out, Expect{&empty, 1, 1, 1, 2});
}

TEST(Run, OutputTooLargeForItsFormat) {
  // 4000 x 9 = 36000 columns: too wide for the raster file's signed 16 bits, fine for GIF, PCX and Sun.
  RasterFile wide(4000, 1, 1);
  // 7300 x 9 = 65700 columns: too wide for GIF and PCX.
  RasterFile wider(7300, 1, 1);
  // 32767 x 9 + 18 columns of one byte each and 820 x 9 + 18 rows: a length past 2^31 - 1 bytes.
  RasterFile huge(32767, 820, 2);
  // The turned case shows that scaling comes after turning: 7300 columns become 7300 rows, and
  // -s1:9 makes them 65700. For the huge picture, 294921 columns by 7398 rows come to 2181825558
  // bytes, above the 2147483647 that a signed 32-bit length can hold.
  struct Case {
    const RasterFile* file;
    std::vector<std::string> args;
    bool too_large;
  } cases[] = {
      {&wide, {"-s9", "-fc"}, true},
      {&wide, {"-s9", "-fg"}, false},
      {&wide, {"-s9", "-fp"}, false},
      {&wide, {"-s9", "-fs"}, false},
      {&wide, {"-s8", "-b9", "-fc"}, false},  // 32018 columns
      {&wider, {"-s9", "-fg"}, true},
      {&wider, {"-s9", "-fp"}, true},
      {&wider, {"-s9", "-fs"}, false},
      {&wider, {"-r", "-s1:9", "-fg"}, true},
      {&huge, {"-s9:9", "-b9:9", "-fs"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const std::string out = kvtest::temp_path("large.out");
    // The check for a refused size needs the file to be absent beforehand, and all cases share one
    // output name.
    std::remove(out.c_str());
    std::vector<std::string> args = c.args;
    const std::string in = kvtest::temp_path("large.ras");
    kvtest::write_file(in, c.file->bytes());
    args.push_back(in);
    args.push_back(out);
    kvtest::RunResult r = convert(args);
    if (c.too_large) {
      EXPECT_EQ(r.status, 1);
      // The message with its line break is 23 characters long. The Input line before it differs
      // between the pictures, so only the end is compared.
      EXPECT_EQ(r.err.substr(r.err.size() - 23), "Output image too large\n");
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    // Accepted cases leave a real picture here, which must not be taken for the output of the next
    // case.
    std::remove(out.c_str());
    std::remove(in.c_str());
  }
}

TEST(Run, OutputLinesShowTheRealSizes) {
  // 5000 columns scaled by 8 give 40000, which a signed 16-bit number would show as negative. The
  // vertical scale stays 1, so the two rows and one border row on each side make 4.
  RasterFile file(5000, 2, 1, screen);
  kvtest::RunResult r = convert({"-s8", "-b0:1"}, file.bytes());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Output: GIF Version 87a, Width = 40000, Height = 4, Depth = 1\n"), std::string::npos);
  // Width and height stand at bytes 6 to 9, low byte first: 40000 is 0x9C40, stored as 40 9C. The
  // explicit length keeps the zero byte at the end of the literal.
  EXPECT_EQ(r.out.substr(6, 4), std::string("\x40\x9C\x04\x00", 4));
}

}  // namespace

namespace {

// The rows' extensions, in any letter case, and nothing else: a name without one is no format's.
TEST(Formats, TheExtensionTable) {
  // Only the last dot of the last path component counts, and it needs a name in front of it: .gif
  // and dir/.gif have no extension, and the dot in a.gif/x belongs to the directory.
  const struct {
    const char* name;
    char letter;  // 0: none
  } cases[] = {
      {"x.gif", 'g'},  {"dir/x.GIF", 'g'}, {"x.png", 'n'}, {"x.Png", 'n'}, {"x.pcx", 'p'},
      {"x.ras", 'c'},  {"x.sun", 's'},     {"x.im1", 's'}, {"x.txt", 0},   {"gif", 0},
      {".gif", 0},     {"x.gif.bak", 0},   {"xgif", 0},    {"x.", 0},      {"a.gif/x", 0},
      {"dir/.gif", 0}, {"a.b/x.Sun", 's'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvfile::Writer* writer = kvfile::writer_for_name(c.name);
    EXPECT_EQ(writer == nullptr ? 0 : writer->letter, c.letter);
  }
  for (const kvfile::Writer& row : kvfile::writers()) {
    SCOPED_TRACE(row.letter);
    // Comparing addresses demands the table's own row, so two rows that share their first
    // extension would fail here. Each row must have at least one extension for the index to be
    // valid.
    EXPECT_EQ(kvfile::writer_for_name(std::string("out.") + row.extensions[0]), &row)
        << "-d's names choose it again";
  }
}

// Without -f the output's name chooses the format; an -f option always wins; a name of no format keeps
// GIF. The image is what the -f option of that format writes.
TEST(Formats, TheOutputsNameChoosesTheFormatWithoutAnFOption) {
  const std::string in = kvtest::temp_path("by-name.ras");
  kvtest::write_file(in, kSmall.bytes());
  // A bare -f does not count as a choice: alone it leaves the decision to the name, as with a.pcx,
  // and after -fs it leaves that choice standing.
  const struct {
    std::vector<std::string> options;
    const char* name;
    const char* same_as;  // the -f option whose image it is
  } cases[] = {
      {{}, "a.gif", "-fg"},      {{}, "a.PNG", "-fn"},
      {{}, "a.pcx", "-fp"},      {{}, "a.ras", "-fc"},
      {{}, "a.sun", "-fs"},      {{}, "a.txt", "-fg"},
      {{"-fp"}, "a.gif", "-fp"}, {{"-fg"}, "a.png", "-fg"},
      {{"-f"}, "a.pcx", "-fp"},  {{"-fs", "-f"}, "a.png", "-fs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.same_as);
    const std::string out = kvtest::temp_path(c.name), expected = kvtest::temp_path("expected.bin");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {in, out});
    ASSERT_EQ(convert(args).status, 0);
    // The second run names its format and writes to a name that belongs to no format, so its image
    // depends on the option alone and can serve as the model.
    ASSERT_EQ(convert({c.same_as, in, expected}).status, 0);
    EXPECT_EQ(kvtest::read_file(out), kvtest::read_file(expected));
    std::filesystem::remove(out);
    std::filesystem::remove(expected);
  }
  std::filesystem::remove(in);
}

// -q: no banner, no Input or Output line; the messages stay, with their usage line.
TEST(CommandLine, AQuietRun) {
  kvtest::RunResult r = convert({"-q"}, kSmall.bytes());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Silence must not change the image, so it is compared with that of a run without options.
  EXPECT_EQ(r.out, convert({}, kSmall.bytes()).out);
  // The -q comes first and is already in force when -x is refused, so the banner is missing while
  // the message and usage line stay.
  r = convert({"-q", "-x"}, kSmall.bytes());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "-x : Unknown option\n" + kUsage);
  r = convert({"-q"}, "");
  EXPECT_EQ(r.err, "<stdin> : No KV6040/6045 raster file\n");
  // The banner is back in these runs, because a malformed -q does not switch quiet on.
  for (const char* invalid : {"-qq", "-q1", "-d"}) {
    r = convert({invalid}, kSmall.bytes());
    EXPECT_EQ(r.err, kBanner + invalid + " : Invalid option\n" + kUsage) << invalid;
  }
}

}  // namespace

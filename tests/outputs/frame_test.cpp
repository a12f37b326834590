// The frame: the command line, and every error ending the run with its message, exit status 1 and no
// output at all (nothing on the standard output, no output file), whatever the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"
#include "package_version.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

constexpr const char* kUsage =
    "Usage : mfconv [-fv|-fj|-fs|-fc|-fi|-fd] [-mn|-mr|-mb] [-kt|-ks|-kg] [-l] [-t<n><unit>] [ifname "
    "[ofname]]\n";

TEST(CommandLine, BadArgumentsGetTheirMessageAndTheUsageLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> kCases = {
      {{"-x"}, "-x : Unknown option\n"},
      {{"-"}, "- : Unknown option\n"},
      {{"-F"}, "-F : Unknown option\n"},
      {{"-fx"}, "-fx : Invalid option\n"},
      {{"-f"}, "-f : Invalid option\n"},
      {{"-fvj"}, "-fvj : Invalid option\n"},
      {{"-mx"}, "-mx : Invalid option\n"},
      {{"-kq"}, "-kq : Invalid option\n"},
      {{"-lv"}, "-lv : Invalid option\n"},
      {{"-fj", "-l", "-kz"}, "-kz : Invalid option\n"},
      {{"-fj", "-mb"}, "-mb : Not with -fj\n"},
      {{"-mb", "-fj"}, "-mb : Not with -fj\n"},
      {{"-t"}, "-t : Invalid period\n"},
      {{"-t10"}, "-t10 : Invalid period\n"},
      {{"-tns"}, "-tns : Invalid period\n"},
      {{"-t0ns"}, "-t0ns : Invalid period\n"},
      {{"-t10ps"}, "-t10ps : Invalid period\n"},
      {{"-t10nsx"}, "-t10nsx : Invalid period\n"},
      {{"-t-5ns"}, "-t-5ns : Invalid period\n"},
      {{"-t99999999999999999999ns"}, "-t99999999999999999999ns : Invalid period\n"},
  };
  for (const Case& c : kCases) {
    kvtest::RunResult r = mfconvtest::convert(mfconvtest::example("kv6045.mf"), c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(kvtest::messages(r.err), c.message + kUsage + "\n");
    EXPECT_EQ(r.out, "");
  }
  // A third file name: the usage line alone, and nothing is opened.
  kvtest::RunResult r = mfconvtest::convert("", {"a", "b", "c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kvtest::messages(r.err), kUsage);
  EXPECT_TRUE(r.err.starts_with("KV6040/KV6045 - Measurement File Conversion Utility, Version 1.0\n"));
}

// --help and --version answer on the standard output alone, only as the one argument.
TEST(CommandLine, HelpAndVersion) {
  kvtest::RunResult help = mfconvtest::convert("", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with(std::string(kUsage) + "  -fv ")) << help.out;
  for (const char* option : {"\n  -fj ", "\n  -mn -mr -mb ", "\n  -kt -ks -kg ", "\n  -l ",
                             "\n  -t<n><unit> ", "\n  --version "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  kvtest::RunResult version = mfconvtest::convert("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            "KV6040/KV6045 - Measurement File Conversion Utility, Version 1.0\n"
            "mfconv 1.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n");
  kvtest::RunResult other = mfconvtest::convert("", {"-fj", "--help"});
  EXPECT_EQ(kvtest::messages(other.err), std::string("--help : Unknown option\n") + kUsage + "\n");
}

// The manual page's DIAGNOSTICS show the usage line as the program writes it.
TEST(CommandLine, TheManualShowsTheUsageLine) {
  const std::string page = kvtest::read_file(kvtest::source_path("docs/mfconv.1"));
  const size_t at = page.find("\n.B \"Usage : ");
  ASSERT_NE(at, std::string::npos);
  std::string line = page.substr(at + 5, page.find('\n', at + 1) - at - 5);
  ASSERT_TRUE(line.ends_with('"'));
  line.pop_back();
  for (size_t dash; (dash = line.find("\\-")) != std::string::npos;) line.erase(dash, 1);
  EXPECT_EQ(line + "\n", kvtest::messages(mfconvtest::convert("", {"a", "b", "c"}).err));
}

// Options come first: the first argument without '-' and all after it are file names.
TEST(CommandLine, OptionsBeforeFileNames) {
  std::string out = kvtest::temp_path("options.json");
  kvtest::RunResult r = mfconvtest::convert("", {"-fv", "-fj", "examples/kv6045.mf", out});
  EXPECT_EQ(r.status, 0) << kvtest::messages(r.err);
  EXPECT_TRUE(kvtest::read_file(out).starts_with("{\"input\": \"examples/kv6045.mf\", \"version\": 4"));
  std::remove(out.c_str());
  kvtest::RunResult last_wins = mfconvtest::convert(mfconvtest::example("kv6045.mf"), {"-fj", "-fv", "-kt"});
  EXPECT_TRUE(last_wins.out.starts_with("$date"));
}

struct Damage {
  const char* what;
  std::string bytes;
  std::string message;
};

std::vector<Damage> damaged_files() {
  std::string file = mfconvtest::example("kv6045.mf");
  std::string bad_id = file;
  bad_id[0] = 0x70;
  std::string bad_version = file;
  bad_version[5] = 5;
  std::string behind = file;
  // The settings inside the reference measurement (at 0x107).
  behind[kvtest::kOffsetSettingsAt + 2] = 0x01;
  behind[kvtest::kOffsetSettingsAt + 3] = 0x08;
  return {
      {"cut", file.substr(0, file.size() - 1), "<stdin> : Premature EOF\n"},
      {"identification", bad_id, "<stdin> : Bad file identification\n"},
      {"version", bad_version, "<stdin> : Bad version number\n"},
      {"behind", behind, "Unexpected I/O error\n"},
  };
}

TEST(Errors, ADamagedFileGetsMfprintsMessageAndNoOutput) {
  const std::vector<std::vector<std::string>> kArgs = {{"-fj"}, {"-fv", "-mr", "-l"}};
  for (const Damage& d : damaged_files()) {
    for (const auto& args : kArgs) {
      SCOPED_TRACE(testing::Message() << d.what << " " << args[0]);
      kvtest::RunResult r = mfconvtest::convert(d.bytes, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(kvtest::messages(r.err), d.message);
      EXPECT_EQ(r.out, "");
    }
  }
}

// Every cut of a file ends in mfprint's message for the same sections, with nothing written.
TEST(Errors, EveryCutOfTheCaptureEndsWithoutOutput) {
  std::string file = mfconvtest::example("kv6045-capture.mf");
  struct Mode {
    std::vector<std::string> args;
    const char* selection;  // what mfprint lists for the same sections
  };
  const Mode kModes[] = {{{"-fj"}, "-p"}, {{"-l"}, "-phns"}, {{"-mr", "-ks"}, "-phr"}};
  for (const Mode& mode : kModes) {
    for (size_t cut : kvtest::field_cut_offsets(file.size())) {
      std::string bytes = file.substr(0, cut);
      kvtest::RunResult listing = kvtest::list(bytes, {mode.selection});
      if (listing.status == 0) continue;  // the cut lies past the sections read
      kvtest::RunResult r = mfconvtest::convert(bytes, mode.args);
      ASSERT_EQ(r.status, 1) << "cut " << cut;
      ASSERT_EQ(kvtest::messages(r.err), kvtest::messages(listing.err)) << "cut " << cut;
      ASSERT_EQ(r.out, "") << "cut " << cut;
    }
  }
}

// A read that fails after n bytes is an input error: its message, status 1, nothing written; where the
// run never reads byte n, the whole document.
TEST(Errors, AReadErrorAnywhereEndsWithoutOutput) {
  const std::string file = mfconvtest::example("kv6045-capture.mf");
  const kvtest::RunResult whole = mfconvtest::convert(file, {"-fj"});
  for (size_t n : kvtest::field_cut_offsets(file.size() + 1)) {
    kvtest::RunResult r = kvtest::run_on_failing(mfconv::run, {"mfconv", "-fj"}, file, n);
    if (n >= file.size()) {
      ASSERT_EQ(r.status, 0);
      ASSERT_EQ(r.out, whole.out);
      continue;
    }
    ASSERT_EQ(r.status, 1) << "read error at " << n;
    ASSERT_EQ(kvtest::messages(r.err), "<stdin> : Read error\n") << "read error at " << n;
    ASSERT_EQ(r.out, "") << "read error at " << n;
  }
}

TEST(Errors, NoSamplesOfTheKindIsAnError) {
  kvtest::MeasurementBuilder empty;
  empty.header({.version = 4});
  const std::string capture = mfconvtest::example("kv6045-capture.mf");
  struct Case {
    std::string bytes;
    std::vector<std::string> args;
    const char* message;
  };
  const Case kCases[] = {
      {empty.bytes(), {}, "<stdin> : No samples in the new measurement; the file holds no samples\n"},
      {empty.bytes(),
       {"-mr", "-ks"},
       "<stdin> : No state samples in the reference measurement; the file holds no samples\n"},
      {capture,
       {"-kg"},
       "<stdin> : No glitch samples in the new measurement; the file holds timing and state samples in the "
       "new measurement and state samples in the reference measurement\n"},
      {capture,
       {"-mr", "-kt"},
       "<stdin> : No timing samples in the reference measurement; the file holds timing and state samples "
       "in the new measurement and state samples in the reference measurement\n"},
      // The other measurement cut short: what the file holds there is left out.
      {capture.substr(0, 0x150),
       {"-kg"},
       "<stdin> : No glitch samples in the new measurement; the file holds timing and state samples in the "
       "new measurement\n"},
  };
  for (const Case& c : kCases) {
    kvtest::RunResult r = mfconvtest::convert(c.bytes, c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(kvtest::messages(r.err), c.message);
    EXPECT_EQ(r.out, "");
  }
  // Without -k the first kind that the measurement holds: the state samples of the reference measurement,
  // and of both measurements of the KV6040 example, whose timing analyzer is off.
  for (const auto& [file, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"kv6045-capture.mf", {"-mr"}}, {"kv6040-v0.mf", {}}, {"kv6040-v0.mf", {"-mr"}}}) {
    std::vector<std::string> with_kind = args;
    with_kind.push_back("-ks");
    kvtest::RunResult chosen = mfconvtest::convert(mfconvtest::example(file), args);
    EXPECT_EQ(chosen.status, 0) << file << ": " << kvtest::messages(chosen.err);
    EXPECT_EQ(chosen.out, mfconvtest::convert(mfconvtest::example(file), with_kind).out) << file;
  }
  // The JSON of the same file is whole: its sections are listed as empty.
  kvtest::RunResult json = mfconvtest::convert(empty.bytes(), {"-fj"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(
      json.out.find("\"name\": \"NEW MEASUREMENT\", \"offset\": 28, \"bytes\": \"\", \"text\": \"Empty\""),
      std::string::npos);
}

// The files: an output file appears only with a whole document; one that was there before a failure stays
// as it was; a failed write leaves nothing.
TEST(Errors, NoOutputFileIsLeftBehind) {
  std::string in = kvtest::temp_path("damaged.mf");
  std::string out = kvtest::temp_path("damaged.vcd");
  std::string file = mfconvtest::example("kv6045-capture.mf");
  kvtest::write_file(in, file.substr(0, 300));
  for (const char* format : {"-fv", "-fj"}) {
    kvtest::RunResult r = mfconvtest::convert("", {format, in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kvtest::messages(r.err), in + " : Premature EOF\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  kvtest::write_file(out, "before");
  EXPECT_EQ(mfconvtest::convert("", {in, out}).status, 1);
  EXPECT_EQ(kvtest::read_file(out), "before");
  std::remove(out.c_str());

  kvtest::write_file(in, file);
  kvtest::RunResult full = mfconvtest::convert("", {in, "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(kvtest::messages(full.err), "/dev/full : Write error\n");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // a device stays
  kvtest::RunResult same = mfconvtest::convert("", {in, in});
  EXPECT_EQ(kvtest::messages(same.err), in + " : Cannot create\n");
  EXPECT_EQ(kvtest::read_file(in), file);
  kvtest::RunResult missing = mfconvtest::convert("", {in + ".none"});
  EXPECT_EQ(kvtest::messages(missing.err), in + ".none : Cannot open\n");
  kvtest::RunResult folder = mfconvtest::convert("", {"examples"});
  EXPECT_EQ(kvtest::messages(folder.err), "examples : Cannot open\n");
  kvtest::RunResult no_dir = mfconvtest::convert("", {in, "/nonexistent/out.vcd"});
  EXPECT_EQ(kvtest::messages(no_dir.err), "/nonexistent/out.vcd : Cannot create\n");
  std::remove(in.c_str());
}

}  // namespace

namespace {

// The rows' extensions, in any letter case, name their format; other names none.
TEST(Formats, TheExtensionTable) {
  const struct {
    const char* name;
    char letter;  // 0: none
  } cases[] = {
      {"x.vcd", 'v'}, {"dir/x.VCD", 'v'}, {"x.json", 'j'},  {"x.Json", 'j'},
      {"x.csv", 'c'}, {"x.txt", 'i'},     {"x.sr", 's'},    {"x.diff", 'd'},
      {"x.mf", 0},    {"json", 0},        {".json", 0},     {"x.json.bak", 0},
      {"x.", 0},      {"a.json/x", 0},    {"dir/.json", 0}, {"a.b/x.Csv", 'c'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvfile::FormatRow* row = kvfile::format_for_name(c.name);
    EXPECT_EQ(row == nullptr ? 0 : row->letter, c.letter);
  }
  for (const kvfile::FormatRow& row : kvfile::formats()) {
    SCOPED_TRACE(row.letter);
    ASSERT_NE(row.extension, nullptr) << "-d names every format's outputs";
    // Rows may share an extension (the summary and the difference report are texts): the first names it.
    const kvfile::FormatRow* named = kvfile::format_for_name(std::string("out.") + row.extension);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->extension, row.extension);
  }
}

// Without -f the output's name chooses the format; an -f option always wins; another name keeps the VCD.
TEST(Formats, TheOutputsNameChoosesTheFormatWithoutAnFOption) {
  const std::string in = kvtest::source_path("examples/kv6045-capture.mf");
  const struct {
    std::vector<std::string> options;
    const char* name;
    const char* same_as;
  } cases[] = {
      {{}, "a.json", "-fj"}, {{}, "a.CSV", "-fc"}, {{}, "a.txt", "-fi"},      {{}, "a.sr", "-fs"},
      {{}, "a.vcd", "-fv"},  {{}, "a.out", "-fv"}, {{"-fj"}, "a.vcd", "-fj"}, {{"-fv"}, "a.json", "-fv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.same_as);
    const std::string out = kvtest::temp_path(c.name), expected = kvtest::temp_path("expected.out");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {in, out});
    ASSERT_EQ(mfconvtest::convert("", args).status, 0);
    ASSERT_EQ(mfconvtest::convert("", {c.same_as, in, expected}).status, 0);
    EXPECT_EQ(kvtest::read_file(out), kvtest::read_file(expected));
    std::filesystem::remove(out);
    std::filesystem::remove(expected);
  }
}

// -q: no banner; the messages stay.
TEST(CommandLine, AQuietRun) {
  const std::string bytes = kvtest::read_file(kvtest::source_path("examples/kv6045.mf"));
  kvtest::RunResult r = mfconvtest::convert(bytes, {"-q", "-fj"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, mfconvtest::convert(bytes, {"-fj"}).out);
  r = mfconvtest::convert(bytes.substr(0, 40), {"-q", "-fj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "<stdin> : Premature EOF\n");
  r = mfconvtest::convert(bytes, {"-q", "-x"});
  EXPECT_EQ(r.err, std::string("-x : Unknown option\n") + kUsage + "\n");
}

}  // namespace

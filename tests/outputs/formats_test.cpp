// Every format of the table keeps mfconv's rules: a file damaged in what the format reads ends with
// mfprint's message, status 1 and no output file; a write that fails leaves nothing behind; and the help
// has a line for each format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kvfile/outputs/conversion.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

TEST(Formats, ADamagedFileGivesTheMessageAndNoOutputFile) {
  const std::string in = kvtest::temp_path("formats.mf");
  const std::string out = kvtest::temp_path("formats.out");
  const std::string file = mfconvtest::example("kv6045-capture.mf");
  for (const kvfile::FormatRow& row : kvfile::formats()) {
    const std::string option = std::string("-f") + row.letter;
    SCOPED_TRACE(option);
    // Cut inside the new measurement, which every format reads.
    kvtest::write_file(in, file.substr(0, 300));
    kvtest::RunResult r = mfconvtest::convert("", {option, in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kvtest::messages(r.err), in + " : Premature EOF\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    // Whole, it converts; to a full device it is a write error.
    kvtest::write_file(in, file);
    kvtest::RunResult whole = mfconvtest::convert("", {option, in, out});
    EXPECT_EQ(whole.status, 0) << kvtest::messages(whole.err);
    EXPECT_FALSE(kvtest::read_file(out).empty());
    std::remove(out.c_str());
    kvtest::RunResult full = mfconvtest::convert("", {option, in, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(kvtest::messages(full.err), "/dev/full : Write error\n");
  }
  std::remove(in.c_str());
}

TEST(Formats, TheHelpAndTheUsageLineComeFromTheRows) {
  kvtest::RunResult help = mfconvtest::convert("", {"--help"});
  std::string usage_formats;
  for (const kvfile::FormatRow& row : kvfile::formats()) {
    std::string option = std::string("-f") + row.letter;
    usage_formats += (usage_formats.empty() ? "" : "|") + option;
    EXPECT_NE(help.out.find("\n  " + option + "          " + row.help + "\n"), std::string::npos) << option;
  }
  EXPECT_TRUE(help.out.starts_with("Usage : mfconv [" + usage_formats + "] ")) << help.out;
}

// The trigger marker never lies: every format of samples marks the trigger sample where it lies among the
// samples of its analyzer's pods, and nowhere when it lies outside them or the file has none.
TEST(Formats, TheTriggerIsMarkedOnlyWhereItLiesAmongTheSamples) {
  struct Case {
    bool present;
    int trigger_smpnr;
    bool marked;
  };
  const Case kCases[] = {{true, 1, true},  {true, 3, true},   {true, 4, false},
                         {true, 0, false}, {true, -1, false}, {false, 2, false}};
  for (const Case& c : kCases) {
    kvfile::Capture capture;
    kvfile::MeasurementCapture& m = capture.measurements[0];
    m.pods[0].connection = 0;
    m.pods[0].counts[0] = 3;
    m.pods[0].samples[0] = {1, 2, 3};
    m.pods[1].connection = 1;  // analyzer 2's pod has one more sample; analyzer 1's trigger counts its own
    m.pods[1].counts[0] = 4;
    m.pods[1].samples[0] = {1, 2, 3, 4};
    m.analyzers[0].status[0] = {.present = c.present, .trigger_smpnr = c.trigger_smpnr, .meas_samples = 3};
    kvfile::Options options;
    options.kind = 0;
    for (const kvfile::FormatRow& row : kvfile::formats()) {
      if (!row.samples) continue;
      SCOPED_TRACE(testing::Message() << "-f" << row.letter << " trigger_smpnr " << c.trigger_smpnr);
      const std::string text = mfconvtest::written(row.write, capture, options, "");
      // The VCD's header names trigger_smpnr in a comment: its marker is the wire.
      EXPECT_EQ(text.find(row.letter == 'v' ? " trigger $end" : "trigger") != std::string::npos, c.marked);
    }
  }
}

// A binary format is not written to a terminal (standard output a pseudo-terminal under script(1)); the
// text formats are.
TEST(Formats, BinaryFormatsAreNotWrittenToATerminal) {
  if (mfconvtest::shell("script -qec true /dev/null </dev/null") != 0)
    GTEST_SKIP() << "script(1) cannot run here";
  for (const kvfile::FormatRow& row : kvfile::formats()) {
    SCOPED_TRACE(testing::Message() << "-f" << row.letter);
    std::string shown;
    const int status = mfconvtest::shell("script -qec '" + kvtest::bin_dir() + "/mfconv -f" + row.letter +
                                             " examples/kv6045-capture.mf' /dev/null </dev/null",
                                         &shown);
    const bool refused =
        shown.find("<stdout> : Binary output not written to a terminal") != std::string::npos;
    EXPECT_EQ(refused, row.binary) << shown;
    EXPECT_EQ(status, row.binary ? 1 : 0) << shown;
  }
}

}  // namespace

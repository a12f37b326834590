// The sigrok session file (-fs): sigrok-cli opens it at its sample rate with the labels' names, decodes
// the capture's serial byte by those names, and reads every channel's bits; the archive is whole (its
// entries and their CRC-32 as Python's zipfile checks them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

std::string session_of(const std::string& options, const std::string& example) {
  const std::string session = kvtest::temp_path("capture.sr");
  std::remove(session.c_str());
  EXPECT_EQ(mfconvtest::shell(kvtest::bin_dir() + "/mfconv -fs " + options + " examples/" + example + " " +
                              session),
            0);
  return session;
}

TEST(Session, SigrokCliShowsTheRateTheSamplesAndTheLabelNames) {
  const std::string session = session_of("-l -t10ns", "kv6045-capture.mf");
  std::string shown;
  ASSERT_EQ(mfconvtest::shell("sigrok-cli -i " + session + " --show", &shown), 0);
  std::string expected = "Samplerate: 100000000\nChannels: 17\n";
  for (const char* name : {"CLK", "COUNT0", "COUNT1", "COUNT2", "COUNT3", "/CS", "SDATA"})
    expected += std::string("- ") + name + ": logic\n";
  for (int channel = 55; channel < 64; ++channel) expected += "- ch" + std::to_string(channel) + ": logic\n";
  expected += "- trigger: logic\nLogic unitsize: 3\nLogic sample count: 64\n";
  EXPECT_EQ(shown, expected);
  std::string decoded;
  ASSERT_EQ(mfconvtest::shell(
                "sigrok-cli -i " + session + " -P spi:clk=CLK:mosi=SDATA:cs=/CS -A spi=mosi-data", &decoded),
            0);
  EXPECT_EQ(decoded, "spi-1: A5\n");
  std::remove(session.c_str());
}

// Without -l the channels are chN; without -t the file names no sample rate.
TEST(Session, WithoutLabelsAndPeriod) {
  const std::string session = session_of("", "kv6045-capture.mf");
  std::string shown;
  ASSERT_EQ(mfconvtest::shell("sigrok-cli -i " + session + " --show", &shown), 0);
  std::remove(session.c_str());
  EXPECT_TRUE(shown.starts_with("Channels: 17\n- ch48: logic\n")) << shown;
  EXPECT_EQ(shown.find("Samplerate"), std::string::npos) << shown;
}

// Every channel of every pod with samples, pod by pod in the bytes of a sample (three pods in six bytes),
// and after them the trigger, high from the trigger sample on.
TEST(Session, SigrokCliReadsTheBitsOfEveryChannel) {
  struct Run {
    const char* example;
    const char* options;
    const char* selection;
    const char* kind;
    const char* trigger;  // the bits of the trigger probe
  };
  for (const Run& run : {Run{"kv6045.mf", "-t1us", "-pn", "timing", "111111"},
                         Run{"kv6045-v3.mf", "-ks", "-pn", "state", "00111"},
                         Run{"kv6045.mf", "-mr -kg", "-pr", "glitch", "11"}}) {
    SCOPED_TRACE(testing::Message() << run.example << " " << run.options);
    const std::string session = session_of(run.options, run.example);
    std::string bits;
    ASSERT_EQ(mfconvtest::shell("sigrok-cli -i " + session + " -O bits", &bits), 0);
    std::string checked;
    ASSERT_EQ(mfconvtest::shell("/usr/bin/python3 -c 'import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "print(z.testzip(), *z.namelist(), z.read(\"version\").decode())' " +
                                    session,
                                &checked),
              0);
    std::remove(session.c_str());
    EXPECT_EQ(checked, "None version metadata logic-1-1 2\n");
    std::map<std::string, std::string> expected = mfconvtest::channel_bits(
        mfconvtest::listed_samples(mfconvtest::example(run.example), run.selection, run.kind));
    expected["trigger"] = run.trigger;
    EXPECT_EQ(mfconvtest::sigrok_bits(bits), expected);
  }
}

// Label names of any bytes reach sigrok as they stand: the metadata holds them in UTF-8 (a byte from 0x80
// up as its Latin-1 character), escaped as its key file wants, and sigrok-cli reads back each name whole.
TEST(Session, SigrokCliReadsLabelNamesOfAnyBytes) {
  if (mfconvtest::shell("command -v sigrok-cli") != 0) GTEST_SKIP() << "sigrok-cli is not installed";
  kvfile::Capture capture;
  kvfile::PodCapture& pod = capture.measurements[0].pods[0];
  pod.connection = 0;
  pod.samples[0] = {0x0001, 0x0002};
  pod.counts[0] = 2;
  const std::vector<std::string> names = {"caf\xe9", "a\\b",       "  lead", "x=y",  "\\",
                                          "\ttab",   "two\nlines", "end ",   "cr\r", "\xff\\n"};
  const std::vector<std::string> shown = {"caf\xc3\xa9", "a\\b",       "  lead", "x=y",  "\\",
                                          "\ttab",       "two\nlines", "end ",   "cr\r", "\xc3\xbf\\n"};
  for (size_t k = 0; k < names.size(); ++k)
    capture.labels.push_back({1, static_cast<int>(k + 1), names[k], {static_cast<int>(k)}});
  kvfile::Options options;
  options.kind = 0;
  options.labels = true;
  const std::string session = kvtest::temp_path("names.sr");
  kvtest::write_file(session, mfconvtest::written(kvfile::write_session, capture, options, ""));
  std::string read;
  const int status = mfconvtest::shell("sigrok-cli -i " + session + " --show", &read);
  std::remove(session.c_str());
  ASSERT_EQ(status, 0);
  std::string expected = "Channels: 16\n";
  for (const std::string& name : shown) expected += "- " + name + ": logic\n";
  for (size_t channel = names.size(); channel < 16; ++channel)
    expected += "- ch" + std::to_string(channel) + ": logic\n";
  expected += "Logic unitsize: 2\nLogic sample count: 2\n";
  EXPECT_EQ(read, expected);
}

}  // namespace

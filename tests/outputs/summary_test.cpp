// The summary (-fi): what a file holds, the first thing a user wants to know of it.
#include <gtest/gtest.h>

#include <string>

#include "tests/outputs/mfconv_support.h"

namespace {

TEST(Summary, TheCaptureExample) {
  kvtest::RunResult r = mfconvtest::convert(mfconvtest::example("kv6045-capture.mf"), {"-fi"});
  ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
  EXPECT_EQ(r.out,
            "File version 4, KV6045 200Mhz 4 Pods\n"
            "New measurement: May 18, 2001 21:35:28, KV6045 200Mhz 4 Pods\n"
            "  pod 1: analyzer 1, 5 state samples\n"
            "  pod 2: analyzer 1, 5 state samples\n"
            "  pod 3: analyzer 1, 5 state samples\n"
            "  pod 4: analyzer 2, 64 timing samples\n"
            "  pods 5, 6: not assigned\n"
            "  analyzer 1: STATE; state trigger at sample 3 of 5 measured\n"
            "  analyzer 2: TIMING; timing trigger at sample 17 of 64 measured\n"
            "Reference measurement: May 18, 2001 20:55:28, KV6045 200Mhz 4 Pods\n"
            "  pod 1: analyzer 1, 5 state samples\n"
            "  pod 2: analyzer 1, 5 state samples\n"
            "  pod 3: analyzer 1, 5 state samples\n"
            "  pod 4: analyzer 2, no samples\n"
            "  pods 5, 6: not assigned\n"
            "  analyzer 1: STATE; state trigger at sample 3 of 5 measured\n"
            "  analyzer 2: OFF\n"
            "Labels of analyzer 1: ADDR (23-0), DATA (39-24), FC (40-42), SPARE (no channels)\n"
            "Labels of analyzer 2: CLK (48), COUNT (52-49), /CS (53), SDATA (54)\n");
}

// A file of version 2 has no trigger sample; one without measurements says so; every kind of samples
// that a pod holds is counted (the glitch samples of the timing pod).
TEST(Summary, WhatOlderAndEmptyFilesHold) {
  kvtest::RunResult v2 = mfconvtest::convert(mfconvtest::example("kv6045-v2.mf"), {"-fi"});
  ASSERT_EQ(v2.status, 0) << kvtest::messages(v2.err);
  EXPECT_NE(v2.out.find("\n  pod 4: analyzer 2, 6 timing samples, 2 glitch samples\n"), std::string::npos);
  EXPECT_NE(v2.out.find("\n  analyzer 2: TIMING\n"), std::string::npos);
  EXPECT_EQ(v2.out.find("trigger"), std::string::npos);
  EXPECT_NE(v2.out.find("\nLabels of analyzer 2: IPL (48-50), BR/BG (52,51), CONTROL (63-48)\n"),
            std::string::npos);

  kvtest::MeasurementBuilder empty;
  empty.header({.version = 4, .hw_configuration = 0x29});
  kvtest::RunResult none = mfconvtest::convert(empty.bytes(), {"-fi"});
  ASSERT_EQ(none.status, 0) << kvtest::messages(none.err);
  EXPECT_EQ(none.out,
            "File version 4, KV6045 200Mhz 4 Pods\n"
            "New measurement: none\n"
            "Reference measurement: none\n"
            "Labels of analyzer 1: none\n"
            "Labels of analyzer 2: none\n");
}

// The summary is UTF-8: the bytes of a label's name from 0x80 up are Latin-1 characters.
TEST(Summary, LabelNamesInUtf8) {
  kvfile::Capture capture;
  capture.labels = {{1, 1, "caf\xe9", {0}}, {2, 1, "\xb5s\xff", {17, 16}}, {2, 2, "", {}}};
  const std::string summary = mfconvtest::written(kvfile::write_summary, capture, {}, "");
  EXPECT_EQ(summary.substr(summary.find("Labels")),
            "Labels of analyzer 1: caf\xc3\xa9 (0)\n"
            "Labels of analyzer 2: \xc2\xb5s\xc3\xbf (17,16), label_2 (no channels)\n");
}

}  // namespace

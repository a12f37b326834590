// The difference report (-fd): the new measurement against the reference, channel by channel.
#include <gtest/gtest.h>

#include <string>

#include "kvfile/outputs/conversion.h"
#include "tests/outputs/mfconv_support.h"

namespace {

std::string report(const std::string& file, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args{"-fd"};
  args.insert(args.end(), options.begin(), options.end());
  kvtest::RunResult r = mfconvtest::convert(file, args);
  EXPECT_EQ(r.status, 0) << kvtest::messages(r.err);
  return r.out;
}

// The comparing example: the reference's clock has a glitch at sample 10 and its byte ends in 0.
TEST(Difference, TheComparingExample) {
  EXPECT_EQ(
      report(mfconvtest::example("kv6045-compare.mf")),
      "Timing samples of the new measurement (May 18, 2001 21:35:28) against the reference (May 18, 2001 "
      "20:55:28)\n"
      "64 samples in both, channels 48-63\n"
      "ch48: 1 sample differs: 10\n"
      "ch54: 4 samples differ: 45, 46, 47, 48\n"
      "2 of 16 channels differ\n");
}

// The timing samples of both measurements of kv6045.mf are the same; their state samples are not.
TEST(Difference, TwoMeasurementsThatAreTheSame) {
  const std::string file = mfconvtest::example("kv6045.mf");
  EXPECT_EQ(
      report(file),
      "Timing samples of the new measurement (May 14, 2001 09:26:12) against the reference (December 31, "
      "1999 23:59:59)\n"
      "6 samples in both, channels 48-95\n"
      "The two are the same: no sample of the 48 channels differs.\n");
  EXPECT_NE(report(file, {"-ks"}).find("\nch0: 1 sample differs: 1\n1 of 48 channels differ\n"),
            std::string::npos);
}

// It says plainly when a measurement is absent or holds no samples of the kind.
TEST(Difference, NothingToCompare) {
  kvtest::MeasurementBuilder empty;
  empty.header({.version = 4});
  EXPECT_EQ(report(empty.bytes()),
            "The file holds neither a new nor a reference measurement: there is nothing to compare.\n");
  const std::string capture = mfconvtest::example("kv6045-capture.mf");
  EXPECT_TRUE(report(capture).ends_with(
      ")\nThe reference measurement holds no timing samples: there is nothing to compare.\n"));
  EXPECT_TRUE(report(capture, {"-kg"})
                  .ends_with(")\nNeither measurement holds glitch samples: there is nothing to compare.\n"));
}

// A file with one measurement: the report names the one that is missing.
TEST(Difference, OneMeasurementAbsent) {
  struct Case {
    size_t offset_at;  // the header's offset of the measurement made absent
    const char* report;
  };
  const Case kCases[] = {
      {kvtest::kOffsetNewMeasAt, "The file holds no new measurement: there is nothing to compare.\n"},
      {kvtest::kOffsetRefMeasAt, "The file holds no reference measurement: there is nothing to compare.\n"},
  };
  for (const Case& c : kCases) {
    std::string file = mfconvtest::example("kv6045-compare.mf");
    file.replace(c.offset_at, 4, 4, '\0');
    EXPECT_EQ(report(file), c.report);
  }
}

// Pods with samples in one measurement only, measurements of different lengths, and a channel that
// differs in more samples than the report lists.
TEST(Difference, PodsAndSamplesInOneMeasurementOnly) {
  kvfile::Capture capture;
  for (size_t m = 0; m < 2; ++m) {
    kvfile::MeasurementCapture& measurement = capture.measurements[m];
    measurement.present = true;
    measurement.date = m == 0 ? "new date" : "ref date";
    for (int p : {0, m == 0 ? 1 : 2}) {
      kvfile::PodCapture& pod = measurement.pods[static_cast<size_t>(p)];
      pod.connection = 0;
      pod.samples[0].assign(m == 0 ? 12 : 10, 0);
      pod.counts[0] = static_cast<int>(pod.samples[0].size());
    }
  }
  for (size_t i = 0; i < 10; ++i) capture.measurements[1].pods[0].samples[0][i] = 0x8000;  // ch15 in all 10
  capture.measurements[1].pods[0].samples[0][3] |= 0x0001;
  kvfile::Options options;
  options.kind = 0;
  EXPECT_EQ(mfconvtest::written(kvfile::write_difference, capture, options, ""),
            "Timing samples of the new measurement (new date) against the reference (ref date)\n"
            "12 samples in the new, 10 samples in the reference measurement, the first 10 compared, channels "
            "0-15\n"
            "pod 2: samples in the new measurement only, not compared\n"
            "pod 3: samples in the reference measurement only, not compared\n"
            "ch0: 1 sample differs: 4\n"
            "ch15: 10 samples differ: 1, 2, 3, 4, 5, 6, 7, 8, ...\n"
            "2 of 16 channels differ\n");
}

}  // namespace

// The table of samples (-fc): read back by Python's csv module and by pandas (Debian's, for
// /usr/bin/python3), its columns and values those of the capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

// The capture example's signals at sample i (from 0); its trigger is sample 17 (index 16): a clock of four samples a cycle, a counter of the
// cycles, a chip select low in the cycles 4 to 11 and then the byte 0xA5 on the data line, MSB first.
struct Signals {
  unsigned clk, count, cs, sdata;
};
Signals capture_at(unsigned i) {
  unsigned cycle = i / 4;
  bool selected = cycle >= 4 && cycle < 12;
  return {i % 4 >= 2 ? 1u : 0u, cycle % 16, selected ? 0u : 1u, selected ? (0xA5u >> (11 - cycle)) & 1 : 0u};
}

TEST(Csv, PandasReadsTheLabelsOfTheCapture) {
  const std::string bin = kvtest::bin_dir();
  const std::string csv = kvtest::temp_path("capture.csv");
  ASSERT_EQ(mfconvtest::shell(bin + "/mfconv -fc -l -t10ns examples/kv6045-capture.mf " + csv), 0);
  std::string read;
  ASSERT_EQ(mfconvtest::shell("/usr/bin/python3 -c 'import pandas, sys\n"
                              "df = pandas.read_csv(sys.argv[1])\n"
                              "print(\"|\".join(df.columns))\n"
                              "print(\" \".join(str(t) for t in df.dtypes))\n"
                              "for row in df.itertuples(index=False): print(*row)' " +
                                  csv,
                              &read),
            0);
  std::remove(csv.c_str());
  std::string expected = "sample|time_ns|trigger|CLK|COUNT|/CS|SDATA\n";
  expected += "int64 int64 int64 int64 int64 int64 int64\n";
  for (unsigned i = 0; i < 64; ++i) {
    Signals s = capture_at(i);
    expected += std::to_string(i + 1) + " " + std::to_string(10 * i) + (i == 16 ? " 1 " : " 0 ") +
                std::to_string(s.clk) + " " + std::to_string(s.count) + " " + std::to_string(s.cs) + " " +
                std::to_string(s.sdata) + "\n";
  }
  EXPECT_EQ(read, expected);
}

// Without -l, a column for each channel of the pods that hold samples; Python's csv module reads every
// value as the bit of its channel.
TEST(Csv, TheCsvModuleReadsEveryChannel) {
  const std::string bin = kvtest::bin_dir();
  const std::string csv = kvtest::temp_path("channels.csv");
  ASSERT_EQ(mfconvtest::shell(bin + "/mfconv -fc examples/kv6045-capture.mf " + csv), 0);
  std::string read;
  ASSERT_EQ(mfconvtest::shell("/usr/bin/python3 -c 'import csv, sys\n"
                              "for row in csv.reader(open(sys.argv[1], newline=\"\")): print(*row)' " +
                                  csv,
                              &read),
            0);
  std::remove(csv.c_str());
  std::string expected = "sample trigger";
  for (int channel = 48; channel < 64; ++channel) expected += " ch" + std::to_string(channel);
  expected += "\n";
  for (unsigned i = 0; i < 64; ++i) {
    Signals s = capture_at(i);
    unsigned word = s.clk | s.count << 1 | s.cs << 5 | s.sdata << 6;
    expected += std::to_string(i + 1) + (i == 16 ? " 1" : " 0");
    for (int bit = 0; bit < 16; ++bit) expected += (word >> bit) & 1 ? " 1" : " 0";
    expected += "\n";
  }
  EXPECT_EQ(read, expected);
}

// Label names as the file has them, quoted where CSV needs it; the label's order of channels makes the
// bits of its value (the first the most significant), each channel once; a label without a channel that
// holds samples has no column; each row ends in CR LF.
TEST(Csv, LabelsKeepTheirNamesAndTheirOrderOfBits) {
  kvfile::Capture capture;
  kvfile::PodCapture& pod = capture.measurements[0].pods[0];
  pod.connection = 0;
  pod.counts[1] = 2;
  pod.samples[1] = {0x0001, 0x0006};
  capture.labels = {{1, 1, "A,\"B\"", {0, 1, 2}},
                    {1, 2, "LOW", {2, 1, 0, 0}},
                    {1, 3, "", {1}},
                    {2, 1, "NONE", {40}},
                    {2, 2, "d\xe9j\xe0", {0}}};
  kvfile::Options options;
  options.kind = 1;
  options.labels = true;
  EXPECT_EQ(mfconvtest::written(kvfile::write_csv, capture, options, ""),
            "sample,\"A,\"\"B\"\"\",LOW,label_3,d\xc3\xa9j\xc3\xa0\r\n"
            "1,4,1,0,1\r\n"
            "2,3,6,1,0\r\n");
}

}  // namespace

// The decoder's public header as other programs use it: the example under examples/ (built with the
// tests) prints the timing samples of pod 4 of the capture, the same samples that the listing shows; and a
// consumer of its own sees every heading of the listing, in its order, and each field's bytes.
#include "kvfile/measurement/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/block_run.h"
#include "tests/support/hardening.h"
#include "tests/support/measurement_builder.h"
#include "tests/support/random_measurement.h"

namespace {

// The samples of pod 4's timing_data in the new measurement, as the listing's sample lines show them:
// "<number> <16 binary digits>" each.
std::string listed_pod4_timing(const std::string& listing) {
  std::istringstream lines(listing);
  std::string out;
  bool in_new = false, in_pod = false, in_timing = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == ' ') continue;
    const size_t at = line.find_first_not_of(' ', line.find(' '));
    const int depth = (static_cast<int>(at) - 7) / 2;
    const std::string name = line.substr(at, line.find(' ', at) - at);
    if (depth == 0) in_new = line.find("NEW MEASUREMENT") != std::string::npos;
    if (depth == 1) in_pod = name == "pod4_acq_block";
    if (depth == 2) in_timing = name == "timing_data";
    if (!(in_new && in_pod && in_timing && depth == 3)) continue;
    std::istringstream digits(line.substr(28));
    for (std::string sample; digits >> sample;) out += std::to_string(++number) + " " + sample + "\n";
  }
  return out;
}

TEST(DecoderExample, PrintsTheTimingSamplesOfPod4) {
  const std::string program = kvtest::bin_dir() + "/decoder_example";
  ASSERT_TRUE(std::filesystem::exists(program)) << "not built in " << kvtest::bin_dir();
  const std::string file = kvtest::source_path("examples/kv6045-capture.mf");
  const std::string out_path = kvtest::temp_path("decoder-example.txt");
  const kvtest::Child c = kvtest::run_child("decoder_example", {file}, "/dev/null", out_path);
  const std::string printed = kvtest::read_file(out_path);
  std::remove(out_path.c_str());
  EXPECT_EQ(c.status, 0) << c.err;
  const kvtest::RunResult listing = kvtest::list(kvtest::read_file(file), {"-pn"});
  const std::string expected = listed_pod4_timing(listing.out);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(printed, expected);

  // A file that ends early: the message, and the error status.
  const std::string cut_path = kvtest::temp_path("decoder-example-cut.mf");
  kvtest::write_file(cut_path, kvtest::read_file(file).substr(0, 60));
  const kvtest::Child cut = kvtest::run_child("decoder_example", {cut_path}, "/dev/null", "/dev/null");
  std::remove(cut_path.c_str());
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, cut_path + " : Premature EOF\n");
}

// A consumer that writes down each heading as the listing's line of it begins: the offset, the name at
// its depth's column.
class Recorder : public kvfile::Consumer {
 public:
  std::vector<std::string> lines;
  void section(kvfile::Section, std::string_view title, uint32_t offset, bool) override {
    line(title, 0, offset);
  }
  void heading(const kvfile::Heading& h) override { line(h.name, h.depth, h.offset); }
  void line(std::string_view name, int depth, uint32_t offset) {
    lines.push_back(kvtest::offset_text(offset) + std::string(static_cast<size_t>(1 + 2 * depth), ' ') +
                    std::string(name));
  }
  void field(const kvfile::Field&) override {}
  void entries(const kvfile::Entries& e) override {
    for (size_t first = 0; first < e.size(); first += 3) {
      line(std::string(e.stem) + "_" + std::to_string(first + 1), e.depth,
           e.offset + static_cast<uint32_t>(first * static_cast<size_t>(e.width)));
    }
  }
};

// The headings a consumer is told are the named lines of the listing, in its order, with their offsets and
// depths; two walks run in one process, each on objects of its own.
TEST(Decoder, ReportsTheListingsNamedLines) {
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    const std::string bytes =
        kvtest::random_measurement(4200 + static_cast<uint32_t>(version), version).bytes;
    std::vector<std::string> listed;
    std::istringstream lines(kvtest::list(bytes, {"-p"}).out);
    std::string line;
    std::getline(lines, line);  // the column headings
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != ' ') listed.push_back(line);
    }
    for (int walk = 0; walk < 2; ++walk) {
      std::istringstream in(bytes, std::ios::in | std::ios::binary);
      Recorder recorder;
      EXPECT_EQ(kvfile::decode(*in.rdbuf(), "random.mf", kvfile::kAllSections, recorder), version);
      ASSERT_EQ(recorder.lines.size(), listed.size());
      for (size_t i = 0; i < listed.size(); ++i) {
        const std::string& start = recorder.lines[i];
        // The line goes on after the name with blanks, or the name reaches the contents column.
        const bool begins =
            listed[i].starts_with(start) &&
            (listed[i].size() == start.size() || listed[i][start.size()] == ' ' || start.size() >= 28);
        ASSERT_TRUE(begins) << "line " << i << ": " << listed[i] << " | " << start;
      }
    }
  }
}

}  // namespace

// A consumer that writes down the tag of every heading and field that has one, with its name.
class Tags : public kvfile::Consumer {
 public:
  std::vector<std::pair<kvfile::Tag, std::string>> seen;
  void section(kvfile::Section, std::string_view, uint32_t, bool) override {}
  void heading(const kvfile::Heading& h) override {
    if (h.tag.id != kvfile::Id::kNone) seen.emplace_back(h.tag, std::string(h.name));
  }
  void field(const kvfile::Field& f) override {
    // A field's tag is set once its heading is reported: the field's report carries it.
    if (f.tag.id != kvfile::Id::kNone) seen.emplace_back(f.tag, "field " + std::string(f.name));
  }
  void entries(const kvfile::Entries&) override {}
};

// The name each tag stands for, with its number where the name holds one: the tags say in words of the
// file what the listing's names say, on every example and on random files of every version.
std::string name_of_tag(const kvfile::Tag& t) {
  static const char* const kKinds[] = {"timing", "state", "glitch"};
  static const char* const kStatus[] = {"timing", "state"};
  using kvfile::Id;
  const int n = t.number;
  const auto range = [](const char* stem, int first, int last) {
    char name[32];
    std::snprintf(name, sizeof name, "%s %2d-%2d", stem, first, last);
    return std::string(name);
  };
  switch (t.id) {
    case Id::kVersion:
      return "field version_number";
    case Id::kInstrument:
      return "field hw_configuration";
    case Id::kModel:
      return "field hw_config";
    case Id::kDate:
      return "field date_time";
    case Id::kPodBlock:
      return "pod" + std::to_string(n) + "_acq_block";
    case Id::kConnection:
      return "field connection";
    case Id::kSampleCount:
      return n >= 0 && n < 3 ? std::string("field #_") + kKinds[n] + "_entries" : "?";
    case Id::kSamples:
      return n >= 0 && n < 3 ? std::string(kKinds[n]) + "_data" : "?";
    case Id::kAcquisition:
      return "anal" + std::to_string(n) + "_acq_block";
    case Id::kAcqMode:
      return "field acq_mode";
    case Id::kAcqStatus:
      return n >= 0 && n < 2 ? std::string(kStatus[n]) + "_acq_status" : "?";
    case Id::kStatusTable:
      return "status_table";
    case Id::kStampTable:
      return "stamp_table";
    case Id::kTriggerSample:
      return "field trigger_smpnr";
    case Id::kMeasuredSamples:
      return "field #_meas_samples";
    case Id::kAnalyzer:
      return "analyzer_" + std::to_string(n);
    case Id::kLabel:
      return "label_" + std::to_string(n);
    case Id::kLabelName:
      return "field name";
    case Id::kLabelChannels:
      return n == 0 ? "chan_assign" : "field pod_" + std::to_string(n);
    case Id::kQualChannels:
    case Id::kQualLevels:
      return range("chan", 16 * n + 15, 16 * n);
    case Id::kStampPrefix:
      return "stamp_prefix";
    case Id::kChannelDelays:
      return range("chan", 16 * n, 16 * n + 15);
    case Id::kDisaFlags:
      return "flags";
    case Id::kViewChannels:
      return range("ch", 16 * n + 15, 16 * n);
    case Id::kLineOrder:
      return "trw_line_order";
    case Id::kNone:
      break;
  }
  return "?";
}

TEST(Decoder, TagsNameTheRecordsTheCaptureIsMadeOf) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kvtest::source_path("examples"))) {
    if (entry.path().extension() == ".mf") files.push_back(kvtest::read_file(entry.path().string()));
  }
  for (int version = 0; version <= 4; ++version)
    files.push_back(kvtest::random_measurement(4300 + static_cast<uint32_t>(version), version).bytes);
  std::set<kvfile::Id> ids;
  for (const std::string& bytes : files) {
    Tags tags;
    std::istringstream in(bytes);
    kvfile::decode(*in.rdbuf(), "<stdin>", kvfile::kAllSections, tags);
    for (const auto& [tag, name] : tags.seen) {
      ids.insert(tag.id);
      // A label's channels are the chan_assign field (1 to 11 channels), its heading, or a pod's word
      // under it (pod 0 to 5).
      if (tag.id == kvfile::Id::kLabelChannels) {
        EXPECT_TRUE(name == "chan_assign" || name == "field chan_assign" ||
                    name == "field pod_" + std::to_string(tag.number))
            << name;
        continue;
      }
      // The fields that the listing shows in a way of their own: their headings and their fields.
      using kvfile::Id;
      static const std::set<Id> kShownTheirOwnWay = {Id::kQualChannels,  Id::kQualLevels, Id::kStampPrefix,
                                                     Id::kChannelDelays, Id::kDisaFlags,  Id::kViewChannels,
                                                     Id::kLineOrder};
      if (kShownTheirOwnWay.count(tag.id) != 0) {
        EXPECT_TRUE(name == name_of_tag(tag) || name == "field " + name_of_tag(tag)) << name;
        continue;
      }
      EXPECT_EQ(name, name_of_tag(tag));
    }
  }
  EXPECT_EQ(ids.size(), 26u) << "every tag is met";
}

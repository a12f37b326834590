// The waveform (-fv): what the real clients read of it (sigrok-cli's bits of every channel, GTKWave's
// converters to FST and back), and its layout: times, the end of the dump, the header's comments, pods
// with fewer samples, the labels as vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

// A VCD as the tests compare it: the variables (scope, name and width) and the value changes by time.
struct Vcd {
  std::map<std::string, std::string> names;              // id -> "scope.name"
  std::map<std::string, int> widths;                     // "scope.name" -> width
  std::map<uint64_t, std::vector<std::string>> changes;  // time -> sorted "scope.name=value"
  std::string header;                                    // everything before $enddefinitions
  uint64_t last_time = 0;
};

Vcd read_vcd(const std::string& text) {
  Vcd vcd;
  std::istringstream in(text);
  std::vector<std::string> scopes;
  std::string word;
  bool definitions = true;
  uint64_t time = 0;
  std::string token;
  while (in >> token) {
    if (definitions) {
      vcd.header += token + " ";
      if (token == "$scope") {
        in >> word >> word;
        scopes.push_back(word);
      } else if (token == "$upscope") {
        scopes.pop_back();
      } else if (token == "$var") {
        std::string type, width, id, name;
        in >> type >> width >> id >> name;
        std::string full;
        for (const std::string& s : scopes) full += s + ".";
        full += name;
        vcd.names[id] = full;
        vcd.widths[full] = std::stoi(width);
      } else if (token == "$enddefinitions") {
        definitions = false;
      }
      continue;
    }
    if (token[0] == '$') continue;  // $dumpvars, $end
    if (token[0] == '#') {
      time = std::stoull(token.substr(1));
      vcd.last_time = std::max(vcd.last_time, time);
      continue;
    }
    std::string value, id;
    if (token[0] == 'b' || token[0] == 'B') {
      value = token.substr(1);
      in >> id;
    } else {
      value = token.substr(0, 1);
      id = token.substr(1);
    }
    const std::string& name = vcd.names[id];
    // Vectors may drop their leading zeros.
    int width = vcd.widths[name];
    if (static_cast<int>(value.size()) < width)
      value.insert(0, static_cast<size_t>(width) - value.size(), '0');
    vcd.changes[time].push_back(name + "=" + value);
  }
  for (auto& [t, list] : vcd.changes) std::sort(list.begin(), list.end());
  return vcd;
}

struct ExampleRun {
  const char* example;
  std::vector<std::string> options;
  const char* selection;  // mfprint's for the same measurement
  const char* kind;
  std::string trigger;  // the bits of the trigger wire; none in version 0
};
const ExampleRun kRuns[] = {
    {"kv6045-capture.mf", {}, "-pn", "timing", std::string(16, '0') + std::string(48, '1')},
    {"kv6045.mf", {}, "-pn", "timing", "111111"},
    {"kv6045.mf", {"-kg"}, "-pn", "glitch", "11"},
    {"kv6045-v3.mf", {"-ks"}, "-pn", "state", "00111"},
    {"kv6040-v0.mf", {"-mr", "-ks"}, "-pr", "state", ""},
};

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w + " ";
  return out;
}

// sigrok-cli reads every channel of the pods with samples, each sample one bit (the times count samples),
// and a pod with fewer samples than another keeps its last value; the trigger wire rises at the trigger
// sample.
TEST(Vcd, SigrokCliReadsTheBitsOfEveryChannel) {
  const std::string bin = kvtest::bin_dir();
  for (const ExampleRun& run : kRuns) {
    SCOPED_TRACE(testing::Message() << run.example << " " << join(run.options));
    std::string vcd = kvtest::temp_path("sigrok.vcd");
    ASSERT_EQ(mfconvtest::shell(bin + "/mfconv " + join(run.options) + "examples/" + run.example + " " + vcd),
              0);
    std::string bits;
    ASSERT_EQ(mfconvtest::shell("sigrok-cli -I vcd -i " + vcd + " -O bits", &bits), 0);
    std::remove(vcd.c_str());
    std::map<int, std::vector<unsigned>> pods =
        mfconvtest::listed_samples(mfconvtest::example(run.example), run.selection, run.kind);
    ASSERT_FALSE(pods.empty());
    std::map<std::string, std::string> expected = mfconvtest::channel_bits(pods);
    if (!run.trigger.empty()) expected["trigger"] = run.trigger;
    EXPECT_EQ(mfconvtest::sigrok_bits(bits), expected);
  }
}

// vcd2fst converts every VCD, with and without the labels, and fst2vcd of the result gives back every
// variable and every value change.
TEST(Vcd, GtkwaveConvertsToFstAndBack) {
  const std::string bin = kvtest::bin_dir();
  for (const ExampleRun& run : kRuns) {
    for (bool labels : {false, true}) {
      std::vector<std::string> options = run.options;
      if (labels) options.push_back("-l");
      SCOPED_TRACE(testing::Message() << run.example << " " << join(options));
      std::string vcd = kvtest::temp_path("gtkwave.vcd");
      std::string fst = kvtest::temp_path("gtkwave.fst");
      ASSERT_EQ(mfconvtest::shell(bin + "/mfconv " + join(options) + "examples/" + run.example + " " + vcd),
                0);
      ASSERT_EQ(mfconvtest::shell("vcd2fst " + vcd + " " + fst), 0);
      std::string back;
      ASSERT_EQ(mfconvtest::shell("fst2vcd " + fst, &back), 0);
      Vcd ours = read_vcd(kvtest::read_file(vcd));
      Vcd theirs = read_vcd(back);
      std::remove(vcd.c_str());
      std::remove(fst.c_str());
      EXPECT_EQ(theirs.widths, ours.widths);
      EXPECT_EQ(theirs.changes, ours.changes);
      if (labels && std::string(run.example) == "kv6045-capture.mf") {
        EXPECT_EQ(ours.widths["analyzer_2.CLK"], 1);
        EXPECT_EQ(ours.widths["analyzer_2.COUNT"], 4);
        EXPECT_EQ(ours.widths["analyzer_2._CS"], 1);
        EXPECT_EQ(ours.widths["analyzer_2.SDATA"], 1);
      }
    }
  }
}

// A version-3 file whose new measurement has pod 1 (three timing samples) and pod 2 (one), and a timing
// status with its trigger sample on analyzer 1.
void add_small_measurement(kvtest::MeasurementBuilder& b) {
  b.byte(0x29).u32(0x3de80fe0);
  b.byte(0).word(0x0003).word(0).word(3).word(0x0001).word(0x0002).word(0x0003).word(0).word(0);
  b.byte(1).word(0x8000).word(0).word(1).word(0x8000).word(0).word(0);
  for (int pod = 3; pod <= 6; ++pod) b.byte(2);
  b.byte(0).fill(4, 96).fill(4, 4);                        // TIMING, no clock channels, no qualifiers
  b.word(1).word(0x0001).byte(0).byte(0).word(2).word(3);  // one status code, trigger sample 2 of 3
  b.word(0);                                               // no state status
  b.byte(4);                                               // analyzer 2 OFF
}

std::string small_file() {
  kvtest::MeasurementBuilder b;
  b.header({.version = 3, .production_time = 0x3de80fe0});
  b.place_new_meas();
  add_small_measurement(b);
  return b.bytes();
}

TEST(Vcd, SamplesStandAtTheirTimesAndTheDumpEndsOnePeriodLater) {
  struct Case {
    std::vector<std::string> options;
    const char* timescale;
    uint64_t period;  // in ticks
    bool sample_comment;
  };
  const Case kCases[] = {
      {{}, "$timescale 1 ns $end", 1, true},
      {{"-t10ns"}, "$timescale 10 ns $end", 1, false},
      {{"-t100us"}, "$timescale 100 us $end", 1, false},
      {{"-t1ms"}, "$timescale 1 ms $end", 1, false},
      {{"-t3us"}, "$timescale 1 us $end", 3, false},
      {{"-t250ns"}, "$timescale 10 ns $end", 25, false},
      {{"-t1200ms"}, "$timescale 100 ms $end", 12, false},
      {{"-t1s"}, "$timescale 1 s $end", 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(join(c.options));
    kvtest::RunResult r = mfconvtest::convert(small_file(), c.options);
    ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
    std::string definitions = r.out.substr(0, r.out.find("$enddefinitions"));
    EXPECT_NE(definitions.find(c.timescale), std::string::npos);
    EXPECT_EQ(definitions.find("record the sample period") != std::string::npos, c.sample_comment);
    EXPECT_NE(definitions.find("$date\n\tJune 15, 1992 12:34:56\n$end"), std::string::npos);
    EXPECT_NE(definitions.find("$version\n\tKV6040/KV6045 - Measurement File Conversion Utility"),
              std::string::npos);
    EXPECT_NE(
        definitions.find("analyzer_1: acq_mode TIMING; timing_acq_status: trigger_smpnr 2, #_meas_samples 3"),
        std::string::npos);
    EXPECT_NE(definitions.find("analyzer_2: acq_mode OFF\n"), std::string::npos);
    EXPECT_EQ(r.out.find("$comment", r.out.find("$enddefinitions")), std::string::npos);

    Vcd vcd = read_vcd(r.out);
    EXPECT_EQ(vcd.widths.size(), 33u);
    EXPECT_EQ(vcd.widths.count("analyzer_1.trigger"), 1u);
    EXPECT_EQ(vcd.widths.count("pod1.ch0"), 1u);
    EXPECT_EQ(vcd.widths.count("pod2.ch31"), 1u);
    ASSERT_EQ(vcd.changes.size(), 3u);
    std::vector<std::string> first = vcd.changes[0];
    EXPECT_EQ(first.size(), 33u);
    EXPECT_TRUE(std::count(first.begin(), first.end(), "analyzer_1.trigger=0"));
    EXPECT_TRUE(std::count(first.begin(), first.end(), "pod1.ch0=1"));
    EXPECT_TRUE(std::count(first.begin(), first.end(), "pod1.ch1=0"));
    EXPECT_TRUE(std::count(first.begin(), first.end(), "pod2.ch31=1"));
    // Pod 2 keeps its one sample; pod 1 changes; the trigger rises at sample 2.
    EXPECT_EQ(vcd.changes[c.period],
              (std::vector<std::string>{"analyzer_1.trigger=1", "pod1.ch0=0", "pod1.ch1=1"}));
    EXPECT_EQ(vcd.changes[2 * c.period], (std::vector<std::string>{"pod1.ch0=1"}));
    EXPECT_EQ(vcd.last_time, 3 * c.period);
    EXPECT_TRUE(r.out.ends_with("#" + std::to_string(3 * c.period) + "\n"));
  }
}

// A pod with timing samples, on the connection given.
kvfile::PodCapture timing_pod(unsigned connection, const std::vector<uint16_t>& samples) {
  kvfile::PodCapture pod;
  pod.connection = connection;
  pod.counts[0] = static_cast<int>(samples.size());
  pod.samples[0] = samples;
  return pod;
}

// The labels: each channel that has a wire once, the highest the most significant bit; names made of
// A-Z, a-z, 0-9 and '_'; labels without a channel with a wire left out, with their analyzer's scope when
// none is left.
TEST(Vcd, LabelsAreVectorsOfTheirChannelsWithWires) {
  kvfile::Capture capture;
  kvfile::MeasurementCapture& m = capture.measurements[0];
  m.date = "June 15, 1992 12:34:56";
  m.analyzers[0].mode = "STATE";
  m.analyzers[1].mode = "TIMING";
  m.pods[0] = timing_pod(0, {0x0005, 0x0002});
  m.pods[3] = timing_pod(0, {0x8000});
  m.pods[4] = timing_pod(2, {0xffff});  // not assigned: no wires
  capture.labels = {{1, 1, "ADDR/1", {3, 1, 1, 200, -5, 20, 0}},
                    {1, 2, "", {63, 2}},
                    {1, 3, "d\xe9j\xe0 vu", {2}},
                    {2, 1, "NONE", {20, 64}},
                    {2, 2, "SPARE", {}}};
  kvfile::Options options;
  options.kind = 0;
  options.labels = true;
  Vcd vcd = read_vcd(mfconvtest::written(kvfile::write_vcd, capture, options, "banner"));
  std::map<std::string, int> labels;
  for (const auto& [name, width] : vcd.widths) {
    if (!name.starts_with("pod")) labels[name] = width;
  }
  EXPECT_EQ(labels, (std::map<std::string, int>{
                        {"analyzer_1.ADDR_1", 3}, {"analyzer_1.label_2", 2}, {"analyzer_1.d_j__vu", 1}}));
  EXPECT_EQ(vcd.widths.count("pod5.ch64"), 0u);
  // ADDR_1 is channels 3, 1, 0; label_2 is 63, 2; at sample 1 (0x0005, pod 4 0x8000) and sample 2 (0x0002).
  const std::vector<std::string>& first = vcd.changes[0];
  EXPECT_TRUE(std::count(first.begin(), first.end(), "analyzer_1.ADDR_1=001"));
  EXPECT_TRUE(std::count(first.begin(), first.end(), "analyzer_1.label_2=11"));
  EXPECT_TRUE(std::count(first.begin(), first.end(), "analyzer_1.d_j__vu=1"));
  const std::vector<std::string>& second = vcd.changes[1];
  EXPECT_TRUE(std::count(second.begin(), second.end(), "analyzer_1.ADDR_1=010"));
  EXPECT_TRUE(std::count(second.begin(), second.end(), "analyzer_1.label_2=10"));
  EXPECT_TRUE(std::count(second.begin(), second.end(), "analyzer_1.d_j__vu=0"));

  // Without -l the file holds 1-bit wires only.
  options.labels = false;
  Vcd plain = read_vcd(mfconvtest::written(kvfile::write_vcd, capture, options, "banner"));
  for (const auto& [name, width] : plain.widths) EXPECT_EQ(width, 1) << name;
  EXPECT_EQ(plain.widths.size(), 32u);
}

// Labels whose names come out the same get a suffix within their scope, in their order; another scope
// keeps its own names.
TEST(Vcd, LabelsOfOneNameAreToldApartWithinTheirScope) {
  kvfile::Capture capture;
  capture.measurements[0].pods[0] = timing_pod(0, {0x000f});
  capture.labels = {{1, 1, "A/1", {0}}, {1, 2, "A_1", {1}}, {1, 3, "A 1", {2}},    {1, 4, "A_1_2", {3}},
                    {2, 1, "A_1", {0}}, {2, 2, "", {1}},    {2, 3, "label_2", {2}}};
  kvfile::Options options;
  options.kind = 0;
  options.labels = true;
  Vcd vcd = read_vcd(mfconvtest::written(kvfile::write_vcd, capture, options, "banner"));
  std::vector<std::string> labels;
  for (const auto& [name, width] : vcd.widths) {
    if (!name.starts_with("pod")) labels.push_back(name);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"analyzer_1.A_1", "analyzer_1.A_1_2", "analyzer_1.A_1_2_2",
                                              "analyzer_1.A_1_3", "analyzer_2.A_1", "analyzer_2.label_2",
                                              "analyzer_2.label_2_2"}));
}

// The labels of the capture example, read from its settings.
TEST(Vcd, TheCaptureExampleNamesItsSignals) {
  kvtest::RunResult r = mfconvtest::convert(mfconvtest::example("kv6045-capture.mf"), {"-l", "-t10ns"});
  ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
  EXPECT_NE(r.out.find("$scope module analyzer_2 $end\n"), std::string::npos);
  for (const char* var : {" CLK $end", " COUNT [3:0] $end", " _CS $end", " SDATA $end"}) {
    EXPECT_NE(r.out.find(var), std::string::npos) << var;
  }
  Vcd vcd = read_vcd(r.out);
  // The counter steps every clock cycle of four ticks of 10 ns: 0101 in cycle 5.
  std::vector<std::string> cycle5 = vcd.changes[5 * 4];
  EXPECT_TRUE(std::count(cycle5.begin(), cycle5.end(), "analyzer_2.COUNT=0101"));
  // The analyzer-1 labels name state channels, which have no timing wires.
  EXPECT_EQ(r.out.find("analyzer_1"), r.out.find("analyzer_1: acq_mode"));
}

// With the true time scale, sigrok-cli finds the capture's sample rate and its 64 samples: a sample is one
// tick of the time scale. A period that is no 1, 10 or 100 units (5 ns) lasts several ticks of the unit,
// and sigrok-cli counts each tick as a sample.
TEST(Vcd, SigrokCliReadsTheTrueSampleRate) {
  const std::string bin = kvtest::bin_dir();
  struct Case {
    const char* period;
    const char* rate;
    const char* samples;
  };
  const Case kCases[] = {{"-t10ns", "Samplerate: 100000000\n", "Logic sample count: 64\n"},
                         {"-t100us", "Samplerate: 10000\n", "Logic sample count: 64\n"},
                         {"-t1ms", "Samplerate: 1000\n", "Logic sample count: 64\n"},
                         {"-t5ns", "Samplerate: 1000000000\n", "Logic sample count: 320\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.period);
    std::string vcd = kvtest::temp_path("rate.vcd");
    ASSERT_EQ(mfconvtest::shell(bin + "/mfconv " + c.period + " examples/kv6045-capture.mf " + vcd), 0);
    std::string shown;
    ASSERT_EQ(mfconvtest::shell("sigrok-cli -I vcd -i " + vcd + " --show", &shown), 0);
    std::remove(vcd.c_str());
    EXPECT_NE(shown.find(c.rate), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.samples), std::string::npos) << shown;
  }
}

// -mb: both measurements in one VCD, each in its scope ("new", "ref") with its pods and analyzers below,
// each the same as its own VCD; vcd2fst takes it and fst2vcd gives it back. A measurement without samples
// of the kind has no scope.
TEST(Vcd, BothMeasurementsStandOneAboveTheOther) {
  const std::string bin = kvtest::bin_dir();
  struct Case {
    const char* example;
    const char* options;
    bool ref;  // the reference measurement holds samples of the kind
  };
  for (const Case& c : {Case{"kv6045.mf", "-l -t10ns", true}, Case{"kv6045.mf", "-kg", true},
                        Case{"kv6045-capture.mf", "-l", false}}) {
    SCOPED_TRACE(testing::Message() << c.example << " " << c.options);
    const std::string file = mfconvtest::example(c.example);
    std::vector<std::string> options;
    std::istringstream words(c.options);
    for (std::string w; words >> w;) options.push_back(w);
    auto run = [&](const char* measurement) {
      std::vector<std::string> args = options;
      args.push_back(measurement);
      kvtest::RunResult r = mfconvtest::convert(file, args);
      EXPECT_EQ(r.status, 0) << kvtest::messages(r.err);
      return r.out;
    };
    const std::string both = run("-mb");
    Vcd vcd = read_vcd(both);
    for (const char* scope : {"new", "ref"}) {
      const std::string prefix = std::string(scope) + ".";
      if (!c.ref && prefix == "ref.") {
        EXPECT_EQ(both.find("$scope module ref $end"), std::string::npos);
        continue;
      }
      Vcd alone = read_vcd(run(prefix == "new." ? "-mn" : "-mr"));
      std::map<std::string, int> widths;
      for (const auto& [name, width] : vcd.widths) {
        if (name.starts_with(prefix)) widths[name.substr(prefix.size())] = width;
      }
      EXPECT_EQ(widths, alone.widths) << scope;
      // Each change of the measurement's own VCD is a change of its scope at the same time.
      for (const auto& [time, list] : alone.changes) {
        std::vector<std::string> mine;
        for (const std::string& change : vcd.changes[time]) {
          if (change.starts_with(prefix)) mine.push_back(change.substr(prefix.size()));
        }
        EXPECT_EQ(mine, list) << scope << " at " << time;
      }
    }
    const std::string path = kvtest::temp_path("both.vcd");
    const std::string fst = kvtest::temp_path("both.fst");
    kvtest::write_file(path, both);
    ASSERT_EQ(mfconvtest::shell("vcd2fst " + path + " " + fst), 0);
    std::string back;
    ASSERT_EQ(mfconvtest::shell("fst2vcd " + fst, &back), 0);
    std::remove(path.c_str());
    std::remove(fst.c_str());
    Vcd theirs = read_vcd(back);
    EXPECT_EQ(theirs.widths, vcd.widths);
    EXPECT_EQ(theirs.changes, vcd.changes);
  }
}

// -mb with a measurement that holds no samples of the kind: the VCD shows the other one, and a message
// says which one is left out and what it holds; the run succeeds.
TEST(Vcd, BothMeasurementsNameTheOneLeftOut) {
  kvtest::MeasurementBuilder no_samples;  // a new measurement of no pod, the small one as the reference
  no_samples.header({.version = 3});
  no_samples.place_new_meas();
  no_samples.byte(0x29).u32(0x3de80fe0).fill(6, 2).byte(4).byte(4);
  no_samples.place_ref_meas();
  add_small_measurement(no_samples);
  const std::string capture = mfconvtest::example("kv6045-capture.mf");
  struct Case {
    std::string file;
    std::vector<std::string> options;
    const char* scope;  // the one shown
    const char* message;
  };
  const Case kCases[] = {
      {capture,
       {"-mb"},
       "new",
       "<stdin> : The reference measurement is left out: it holds no timing samples, only state samples\n"},
      {capture, {"-mb", "-ks"}, "ref", ""},
      {small_file(),
       {"-mb"},
       "new",
       "<stdin> : The reference measurement is left out: the file holds none\n"},
      {no_samples.bytes(),
       {"-mb", "-kt"},
       "ref",
       "<stdin> : The new measurement is left out: it holds no samples\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.message);
    kvtest::RunResult r = mfconvtest::convert(c.file, c.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kvtest::messages(r.err), c.message);
    EXPECT_NE(r.out.find(std::string("$scope module ") + c.scope + " $end"), std::string::npos);
  }
}

}  // namespace

// Measurement blocks: the section frame, the header, the six pod blocks and their samples; whole
// measurements of every file version listed to their last byte, and cut at every byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;
using kvtest::row;

// The lines of a pod block that is not assigned.
std::string unassigned_pod(uint32_t offset, int pod) {
  return row(offset, 1, "pod" + std::to_string(pod) + "_acq_block") +
         row(offset, 2, "connection", "02", "Pod not assigned");
}

// A file of the version whose new measurement begins right after the header with its header fields.
MeasurementBuilder file_with_new_meas(unsigned version) {
  MeasurementBuilder b;
  b.header({.version = version});
  b.place_new_meas();
  b.byte(0x29).u32(0x3de80fe0);
  return b;
}

constexpr const char* kNewMeasHead =
    "00001c NEW MEASUREMENT\n"
    "00001c   header\n"
    "00001c     hw_config        29                --> KV6045 200Mhz 4 Pods\n"
    "00001d     date_time        3d e8 0f e0       --> June 15, 1992 12:34:56\n";

TEST(MeasurementBlock, ListsTheHeaderAndPodBlocksAtTheirColumns) {
  MeasurementBuilder b = file_with_new_meas(3);
  b.byte(0).word(0x000f).word(0x0000);                       // pod 1 on analyzer 1, timing channels 3 to 0
  b.word(4).word(0x1234).word(0xabcd).word(1).word(0xffff);  // four timing samples
  b.word(0).word(0);                                         // no state or glitch samples
  for (int pod = 2; pod <= 6; ++pod) b.byte(2);
  b.byte(4).byte(4);  // both analyzers OFF
  auto r = kvtest::list(b.bytes(), {"-pn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The samples' lines keep the blank after each sample.
  std::string expected = std::string(kNewMeasHead) +
                         "000021   pod1_acq_block\n"
                         "000021     connection       00                --> Analyzer1\n"
                         "000022     timing_channels  00 0f             --> 3,2,1,0\n"
                         "000024     state_channels   00 00             --> None\n"
                         "000026     #_timing_entries 00 04             --> 4\n"
                         "000028     timing_data\n"
                         "000028       sample_1       0001001000110100 1010101111001101 0000000000000001 \n"
                         "00002e       sample_4       1111111111111111 \n"
                         "000030     #_state_entries  00 00             --> Empty\n"
                         "000032     #_glitch_entries 00 00             --> Empty\n"
                         "000034   pod2_acq_block\n"
                         "000034     connection       02                --> Pod not assigned\n";
  for (int pod = 3; pod <= 6; ++pod) expected += unassigned_pod(0x35 + static_cast<uint32_t>(pod) - 3, pod);
  expected += row(0x39, 1, "anal1_acq_block") + row(0x39, 2, "acq_mode", "04", "OFF") +
              row(0x3a, 1, "anal2_acq_block") + row(0x3a, 2, "acq_mode", "04", "OFF") + "\n";
  EXPECT_EQ(kvtest::body(r.out), expected);
}

TEST(MeasurementBlock, AnEmptyMeasurementIsItsTitleWithTheMarker) {
  MeasurementBuilder b;
  b.header({.version = 2});
  auto r = kvtest::list(b.bytes(), {"-pn", "-pr"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kvtest::body(r.out), "00001c NEW MEASUREMENT" + std::string(24, ' ') + "Empty\n\n" +
                                     "00001c REF MEASUREMENT" + std::string(24, ' ') + "Empty\n\n");
}

// A pod block assigned to analyzer 2 with its channel words by version and the counts given, each
// count's samples being 0x8001, 0x8002, ...
void add_pod(MeasurementBuilder& b, unsigned version, unsigned connection,
             std::initializer_list<int> counts) {
  b.byte(connection).word(0x8000);
  if (version >= 3) b.word(0x0001);
  for (int n : counts) {
    b.word(static_cast<unsigned>(n));
    for (int i = 1; i <= n; ++i) b.word(0x8000u + static_cast<unsigned>(i));
  }
}

std::string samples(uint32_t offset, int first, int n) {
  std::string digits;
  for (int i = first; i < first + n; ++i) {
    for (int bit = 15; bit >= 0; --bit) digits += (((0x8000 + i) >> bit) & 1) != 0 ? '1' : '0';
    digits += ' ';
  }
  return row(offset, 3, "sample_" + std::to_string(first), digits);
}

TEST(PodBlock, ListsTheChannelsByVersionAndTheSamplesThreeToALine) {
  for (unsigned version : {0u, 2u, 3u, 4u}) {
    SCOPED_TRACE(version);
    MeasurementBuilder b = file_with_new_meas(version);
    add_pod(b, version, 3, {1, 3, 4});  // connection 3 is listed as ???? and in full
    for (int pod = 2; pod <= 6; ++pod) b.byte(2);
    b.byte(4).byte(4);
    auto r = kvtest::list(b.bytes(), {"-pn"});
    ASSERT_EQ(r.status, 0) << r.err;

    uint32_t at = 0x22;
    std::string expected =
        std::string(kNewMeasHead) + row(0x21, 1, "pod1_acq_block") + row(0x21, 2, "connection", "03", "????");
    if (version <= 2) {
      expected += row(at, 2, "chan_alloc", "80 00", "15");
      at += 2;
    } else {
      expected +=
          row(at, 2, "timing_channels", "80 00", "15") + row(at + 2, 2, "state_channels", "00 01", "0");
      at += 4;
    }
    expected +=
        row(at, 2, "#_timing_entries", "00 01", "1") + row(at + 2, 2, "timing_data") + samples(at + 2, 1, 1);
    at += 4;
    expected +=
        row(at, 2, "#_state_entries", "00 03", "3") + row(at + 2, 2, "state_data") + samples(at + 2, 1, 3);
    at += 8;
    expected += row(at, 2, "#_glitch_entries", "00 04", "4") + row(at + 2, 2, "glitch_data") +
                samples(at + 2, 1, 3) + samples(at + 8, 4, 1);
    at += 10;
    for (int pod = 2; pod <= 6; ++pod) expected += unassigned_pod(at++, pod);
    expected += row(at, 1, "anal1_acq_block") + row(at, 2, "acq_mode", "04", "OFF") +
                row(at + 1, 1, "anal2_acq_block") + row(at + 1, 2, "acq_mode", "04", "OFF") + "\n";
    EXPECT_EQ(kvtest::body(r.out), expected);
  }
}

TEST(PodBlock, AssignedPodWithoutSamplesTakesNineBytesBeforeVersion3AndElevenFrom3) {
  for (auto [version, size] : {std::pair{2u, 9u}, std::pair{3u, 11u}}) {
    MeasurementBuilder b = file_with_new_meas(version);
    add_pod(b, version, 0, {0, 0, 0});
    for (int pod = 2; pod <= 6; ++pod) b.byte(2);
    b.byte(4).byte(4);
    auto r = kvtest::list(b.bytes(), {"-pn"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(unassigned_pod(0x21 + size, 2)), std::string::npos) << version;
  }
}

TEST(PodBlock, ANegativeCountListsItsHeadingAndNoSamples) {
  MeasurementBuilder b = file_with_new_meas(4);
  add_pod(b, 4, 1, {-2, 1, 0});
  for (int pod = 2; pod <= 6; ++pod) b.byte(2);
  b.byte(4).byte(4);
  auto r = kvtest::list(b.bytes(), {"-pn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The fields after the heading stay at the pod block's level.
  EXPECT_NE(r.out.find(row(0x26, 2, "#_timing_entries", "ff fe", "-2") + row(0x28, 2, "timing_data") +
                       row(0x28, 2, "#_state_entries", "00 01", "1") + row(0x2a, 2, "state_data") +
                       samples(0x2a, 1, 1) + row(0x2c, 2, "#_glitch_entries", "00 00", "Empty") +
                       unassigned_pod(0x2e, 2)),
            std::string::npos)
      << r.out;
}

// A measurement block of every kind of record: pods on both analyzers, one not assigned and one listed as
// ????, samples of every kind; analyzer 1 with statuses and stamps of several lengths (a prefix table in
// version 2), analyzer 2 in mode `mode2` (4 is OFF).
void add_measurement(MeasurementBuilder& b, unsigned version, unsigned mode2) {
  b.byte(0x2d).u32(0x3de80fe0);
  add_pod(b, version, 0, {4, 1, 3});
  add_pod(b, version, 1, {0, 2, 0});
  b.byte(2);
  add_pod(b, version, 3, {0, 0, 1});
  b.byte(2).byte(2);

  auto stamp = [&](uint64_t counts, bool before) {
    if (version >= 3) {
      b.stamp_var(counts, before);
    } else {
      b.stamp8_count(before ? kvtest::kTimeOrigin - counts : kvtest::kTimeOrigin + counts);
    }
  };
  auto status = [&](int n, bool state, unsigned prefix) {
    b.word(static_cast<unsigned>(n));
    if (n == 0) return;
    for (int i = 0; i < n; ++i) {
      if (state && version >= 3) {
        b.byte(0xa5u + static_cast<unsigned>(i));
      } else {
        b.word(0x1234u + static_cast<unsigned>(i));
      }
    }
    if (version <= 2) {
      b.byte(prefix);
      b.fill(prefix, 0);  // prefix bytes of zero high words
      for (int i = 0; i < n; ++i) {
        MeasurementBuilder s;
        s.stamp8_count(kvtest::kTimeOrigin + 1000u * static_cast<unsigned>(i));
        b.raw(s.bytes().substr(prefix));
      }
      stamp(0, true);
      stamp(5000, false);
      stamp(6000, false);
    } else {
      for (int i = 0; i < n; ++i) stamp(uint64_t{1} << (9 * i), i % 2 == 1);
    }
    stamp(123, true);
    if (version >= 3) b.word(5).word(static_cast<unsigned>(n));
  };

  b.byte(3).byte(0).byte(96).byte(5).byte(95);  // State & Timing
  b.byte(0).fill(24, 0xf0);                     // twelve words of chan_alloc and chan_level
  b.byte(4);
  b.byte(5).fill(24, 0x0f);
  b.byte(4);
  status(4, false, version == 2 ? 1 : 0);
  status(5, true, 0);
  b.byte(mode2);
  if (mode2 != 4) {
    b.byte(1).byte(2).byte(3).byte(4);
    for (int q = 0; q < 4; ++q) b.byte(4);
    status(0, false, 0);
    status(1, true, 0);
  }
}

TEST(MeasurementBlock, BothMeasurementsOfEveryVersionListToTheirLastByte) {
  for (unsigned version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    MeasurementBuilder b;
    b.header({.version = version});
    b.place_new_meas();
    add_measurement(b, version, 1);
    uint32_t ref_at = b.offset();
    b.place_ref_meas();
    add_measurement(b, version, 4);
    const std::string& file = b.bytes();

    auto whole = kvtest::list(file, {"-pnr"});
    ASSERT_EQ(whole.status, 0) << whole.err << whole.out;
    EXPECT_EQ(kvtest::messages(whole.err), "");
    EXPECT_NE(whole.out.find(row(ref_at, 0, "REF MEASUREMENT")), std::string::npos);
    EXPECT_TRUE(
        whole.out.ends_with(row(static_cast<uint32_t>(file.size()) - 1, 2, "acq_mode", "04", "OFF") + "\n"));
    auto only_new = kvtest::list(file.substr(0, ref_at), {"-pn"});
    ASSERT_EQ(only_new.status, 0) << only_new.err;
    EXPECT_TRUE(whole.out.starts_with(only_new.out));

    // Cut anywhere inside a measurement, the listing so far stays and the end of input is reported.
    for (size_t cut = kvtest::kHeaderSize; cut < file.size(); ++cut) {
      auto r = kvtest::list(file.substr(0, cut), {"-pnr"});
      ASSERT_EQ(r.status, 1) << cut;
      ASSERT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n") << cut;
      ASSERT_TRUE(whole.out.starts_with(r.out)) << cut;
    }
  }
}

TEST(MeasurementBlock, SectionsAreReadForwardOnly) {
  MeasurementBuilder b;
  b.header({.version = 3});
  b.place_ref_meas();
  add_measurement(b, 3, 4);
  b.place_new_meas();
  add_measurement(b, 3, 4);
  // The reference measurement alone lists although it lies first; after the new one it lies behind.
  auto r = kvtest::list(b.bytes(), {"-pr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(kvtest::body(r.out).starts_with("00001c REF MEASUREMENT\n"));
  r = kvtest::list(b.bytes(), {"-pnr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kvtest::messages(r.err), "Unexpected I/O error\n");
}

}  // namespace

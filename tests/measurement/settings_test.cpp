// Head of the settings section: the section protocol, system flags, repeat time, channel delays and the
// pods' thresholds, by version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::lines_of;
using kvtest::MeasurementBuilder;
using kvtest::offset_text;

// A file of the version whose settings section starts right behind the header.
MeasurementBuilder settings_file(int version) {
  // The cast is needed because a braced initialiser does not let a runtime int narrow to an
  // unsigned member. place_settings() follows header(), so the section starts at 0x1c, the offset
  // the tests below expect for its first byte.
  MeasurementBuilder b;
  b.header({.version = static_cast<unsigned>(version)});
  b.place_settings();
  return b;
}

// The thresholds of one pod: type, auto_value (versions 0-3), udef_value, for each half.
void thresholds(MeasurementBuilder& b, int version, unsigned type, unsigned udef) {
  // The halves are written alike, first channels 00-07, then 08-15. A pod therefore takes 2 x 3 =
  // 6 bytes up to version 3 and 2 x 2 = 4 bytes from version 4 on.
  for (int half = 0; half < 2; ++half) {
    b.byte(type);
    if (version <= 3) b.byte(0xaa);
    b.byte(udef);
  }
}

// Reading the cut section would end in a premature-end error, so status 0 shows that it was not
// touched. The listing has to stop one blank line after the header's last field.
TEST(Settings, NotSelectedIsNeitherReadNorListed) {
  MeasurementBuilder b = settings_file(3);
  b.byte(0);  // a settings section cut after its first byte
  auto r = kvtest::list(b.bytes(), {"-ph"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("SETTINGS"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("00001a   reserved           00 00\n\n")) << r.out;
  EXPECT_FALSE(r.out.ends_with("\n\n\n"));
}

TEST(Settings, OffsetZeroIsTheEmptyMarker) {
  MeasurementBuilder b;
  // place_settings() is left out here, so the header names no place for the section. The heading
  // still gets an offset, 0x1c, the position right behind the header.
  b.header({.version = 2});
  auto r = kvtest::list(b.bytes(), {"-ps"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kvtest::body(r.out), "00001c SETTINGS             --> Empty\n\n");
}

TEST(Settings, HeadAtItsColumns) {
  MeasurementBuilder b = settings_file(1);
  // The input holds 1 + 4 + 96 + 6 = 107 bytes from 0x1c on, so it ends at 0x87, where the type of
  // pod_2 would stand. In the flags byte, 0x05 sets bits 0 and 2, listed as AUTO_REPEAT and
  // PANEL_LOCKED; the clear flags appear with a "!".
  b.byte(0x05).u32(3661);
  // Each delay equals its channel number, so a shifted or swapped row shows at once: the row for
  // channels 16-31 has to start with 10 at offset 0x31.
  for (unsigned c = 0; c < 96; ++c) b.byte(c);
  b.raw({0x00, 0x11, 0x0f, 0x03, 0x22, 0xf6});
  auto r = kvtest::list(b.bytes(), {"-ps"});
  // Input that ends early gives status 1, yet what was listed up to that point is kept. The
  // expected text ends in the bare name "type" because a field's name goes out before its bytes
  // are read.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n");
  EXPECT_EQ(kvtest::body(r.out),
            "00001c SETTINGS\n"
            "00001c   sys_flags          05                --> AUTO_REPEAT,\n"
            "                                                  !AUTO_REPEAT_ENABLED,\n"
            "                                                  PANEL_LOCKED,\n"
            "                                                  !SCREEN_BLANKED,\n"
            "                                                  !CALIBRATION_FAILED\n"
            "00001d   sys_repeat_time    00 00 0e 4d       --> 3661 s (01:01:01)\n"
            "000021   channel_delays\n"
            "000021     chan  0-15       00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
            "000031     chan 16-31       10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n"
            "000041     chan 32-47       20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f\n"
            "000051     chan 48-63       30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f\n"
            "000061     chan 64-79       40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f\n"
            "000071     chan 80-95       50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d 5e 5f\n"
            "000081   pod_1\n"
            "000081     threshold\n"
            "000081       00-07\n"
            "000081         type         00                --> TTL\n"
            "000082         auto_value   11\n"
            "000083         udef_value   0f                --> 1.5 V\n"
            "000084       08-15\n"
            "000084         type         03                --> AUTO\n"
            "000085         auto_value   22\n"
            "000086         udef_value   f6                --> -1.0 V\n"
            "000087   pod_2\n"
            "000087     threshold\n"
            "000087       00-07\n"
            "000087         type");
}

TEST(Settings, HeadLayoutFollowsTheVersion) {
  // Channel delays from version 1 on, auto values up to version 3; the analyzer blocks begin right
  // behind the sixth pod.
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE(version);
    MeasurementBuilder b = settings_file(version);
    b.byte(0).u32(0);
    if (version >= 1) b.fill(96, 0x33);
    for (int pod = 0; pod < 6; ++pod) thresholds(b, version, 1, 0);
    // The file ends here, at 0x45 for version 0 (0x21 + 36) and at 0x99 for version 4 (0x21 + 96 +
    // 24). The run can't complete, so the status is not checked; the analyzer_1 heading at this
    // offset shows that the head was read to its exact end.
    size_t analyzers = b.offset();
    auto r = kvtest::list(b.bytes(), {"-ps"});
    std::vector<std::string> pods, auto_values;
    for (const std::string& line : lines_of(r.out)) {
      // Six offset digits and three blanks put a pod heading at column 9; auto_value is nested
      // deeper and starts at column 15. Matching the column keeps other mentions of the names out.
      if (line.find("pod_") == 9) pods.push_back(line.substr(0, 6));
      if (line.find("auto_value") == 15) auto_values.push_back(line);
    }
    // 0x21 is the section start 0x1c plus one flags byte and four bytes of repeat time.
    size_t first_pod = 0x21 + (version >= 1 ? 96 : 0);
    size_t pod_size = version <= 3 ? 6 : 4;
    // This has to be fatal, as the loop below indexes six entries.
    ASSERT_EQ(pods.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(pods[k], offset_text(first_pod + k * pod_size));
    EXPECT_EQ(r.out.find("channel_delays") != std::string::npos, version >= 1);
    EXPECT_EQ(auto_values.size(), version <= 3 ? 12u : 0u);
    EXPECT_NE(r.out.find("\n" + offset_text(analyzers) + "   analyzer_1\n"), std::string::npos) << r.out;
  }
}

// The clock form appears from 60 s on. The value is unsigned, and hours are not folded into days:
// 360000 s gives 100:00:00.
TEST(Settings, RepeatTimeInSecondsAndHours) {
  struct Case {
    uint32_t seconds;
    const char* line;
  };
  const Case cases[] = {
      {0, "00001d   sys_repeat_time    00 00 00 00       --> 0 s"},
      {59, "00001d   sys_repeat_time    00 00 00 3b       --> 59 s"},
      {60, "00001d   sys_repeat_time    00 00 00 3c       --> 60 s (00:01:00)"},
      {3661, "00001d   sys_repeat_time    00 00 0e 4d       --> 3661 s (01:01:01)"},
      {360000, "00001d   sys_repeat_time    00 05 7e 40       --> 360000 s (100:00:00)"},
      {0x80000000, "00001d   sys_repeat_time    80 00 00 00       --> 2147483648 s (596523:14:08)"},
      {0xffffffff, "00001d   sys_repeat_time    ff ff ff ff       --> 4294967295 s (1193046:28:15)"},
  };
  for (const Case& c : cases) {
    MeasurementBuilder b = settings_file(0);
    b.byte(0).u32(c.seconds);
    auto lines = lines_of(kvtest::list(b.bytes(), {"-ps"}).out);
    // The output is not reduced to its body here: two lines precede the SETTINGS heading, and five
    // flag lines follow it, which puts the repeat time at index 8.
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[8], c.line);
  }
}

TEST(Settings, ThresholdTypesAndVoltages) {
  struct Case {
    unsigned type, udef;
    const char* type_text;
    const char* voltage;
  };
  const Case cases[] = {
      {0, 0x0f, "TTL", "1.5 V"},   {1, 0x00, "ECL", "0.0 V"},    {2, 0x7f, "VAR", "12.7 V"},
      {3, 0xf6, "AUTO", "-1.0 V"}, {4, 0x81, "????", "-12.7 V"}, {255, 0x80, "????", "-0.0 V"},
      {0, 0xff, "TTL", "-0.1 V"},  {0, 0x64, "TTL", "10.0 V"},
  };
  for (const Case& c : cases) {
    // Versions 3 and 4 lie on either side of the point where auto_value disappears, which moves
    // udef_value from offset 2 to offset 1.
    for (int version : {3, 4}) {
      MeasurementBuilder b;
      thresholds(b, version, c.type, c.udef);
      auto r =
          kvtest::list_block([](kvfile::Walk& w) { kvfile::list_thresholds(w, 1); }, b.bytes(), version, 1);
      std::string udef_at = offset_text(version == 3 ? 2 : 1);
      char type[16];
      std::snprintf(type, sizeof type, "%02x", c.type);
      char udef[16];
      std::snprintf(udef, sizeof udef, "%02x", c.udef);
      std::vector<std::string> expected = {
          "000000   pod_1",
          "000000     threshold",
          "000000       00-07",
          std::string("000000         type         ") + type + "                --> " + c.type_text,
      };
      if (version == 3) expected.push_back("000001         auto_value   aa");
      expected.push_back(udef_at + "         udef_value   " + udef + "                --> " + c.voltage);
      auto lines = lines_of(r.out);
      ASSERT_GE(lines.size(), expected.size());
      // Only the first half is compared as text. The second is covered by the offset check below,
      // which requires the whole block to be consumed; the depth must be back at its starting
      // value of 1.
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
                expected);
      EXPECT_TRUE(r.completed) << r.err;
      EXPECT_EQ(r.offset, b.size());
      EXPECT_EQ(r.depth, 1);
    }
  }
}

}  // namespace

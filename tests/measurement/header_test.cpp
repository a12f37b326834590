// The file header: its listing, its checks, the model names and the date texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::Header;
using kvtest::list;
using kvtest::messages;

// Fields not set in h keep the defaults of Header, so a case states only what it changes. The
// defaults form a header the program accepts, with version 4.
std::string header_file(const Header& h) {
  return kvtest::MeasurementBuilder().header(h).bytes();
}

TEST(FileHeader, ListsEveryFieldWithItsInterpretation) {
  // The two configurations differ so that mixing them up would show. The production time counts
  // half seconds: 0x40b02fd0 is 1085288400, or 542644200 seconds, which is 6280 days and 52200
  // seconds. Day 6280 after 1 January 1976 is 12 March 1993, and 52200 seconds are 14:30.
  Header h{.version = 3,
           .flags = 0x8001,
           .hw_configuration = 0x14,
           .sw_configuration = 0x29,
           .offset_new_meas = 28,
           .offset_ref_meas = 0,
           .offset_settings = 0x80000000,
           .production_time = 0x40b02fd0,
           .reserved = 0xbeef};
  kvtest::RunResult r = list(header_file(h), {"-ph"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Numbers are stored high byte first and interpreted as signed, so 80 00 00 00 reads as
  // -2147483648. An offset of 0 reads as Empty, while flags and reserved get no interpretation.
  EXPECT_EQ(r.out,
            "Offset Field-Name           Contents          --> Interpretation\n"
            "\n"
            "000000 FILE_HEADER\n"
            "000000   identification     71 76 82 41\n"
            "000004   version_number     00 03             --> 3\n"
            "000006   flags              80 01\n"
            "000008   hw_configuration   14                --> KV6040 100Mhz 2 Pods\n"
            "000009   sw_configuration   29                --> KV6045 200Mhz 4 Pods\n"
            "00000a   offset_new_meas    00 00 00 1c       --> 28\n"
            "00000e   offset_ref_meas    00 00 00 00       --> Empty\n"
            "000012   offset_settings    80 00 00 00       --> -2147483648\n"
            "000016   production_time    40 b0 2f d0       --> March 12, 1993 14:30:00\n"
            "00001a   reserved           be ef\n"
            "\n");
}

TEST(FileHeader, KeepsTheVersionAndTheSectionOffsets) {
  kvtest::MeasurementBuilder b;
  // None of these offsets needs to lead to a section, as list_file_header only stores them.
  // 0xffffffff is kept unsigned in the walk although the listing shows it as -1.
  b.header({.version = 2, .offset_new_meas = 0xffffffff, .offset_ref_meas = 1, .offset_settings = 28});
  kvtest::BlockResult r;
  // The walk is handed to the lambda by list_block, so the values to be checked are copied out
  // while it runs.
  int version = 0;
  uint32_t offsets[3] = {};
  r = kvtest::list_block(
      [&](kvfile::Walk& w) {
        kvfile::list_file_header(w);
        version = w.version;
        offsets[0] = w.offset_new_meas;
        offsets[1] = w.offset_ref_meas;
        offsets[2] = w.offset_settings;
      },
      b.bytes(), 0, -1, "block.mf", kvfile::kHeader);
  const std::string& listing = r.out;
  EXPECT_EQ(version, 2);
  EXPECT_EQ(offsets[0], 0xffffffffu);
  EXPECT_EQ(offsets[1], 1u);
  EXPECT_EQ(offsets[2], 28u);
  EXPECT_EQ(r.offset, 28u);
  // The header leaves the walk one level deep; enter_section is what brings it back to 0 for the
  // next title.
  EXPECT_EQ(r.depth, 1);
  EXPECT_NE(listing.find("--> -1\n"), std::string::npos) << listing;
}

TEST(FileHeader, EveryVersionFrom0To4IsAccepted) {
  for (unsigned version = 0; version <= 4; ++version) {
    kvtest::RunResult r = list(header_file({.version = version}), {"-ph"});
    EXPECT_EQ(r.status, 0) << "version " << version;
    // Building the hex column from the decimal digit works because the versions tried here have a
    // single digit.
    EXPECT_NE(r.out.find("version_number     00 0" + std::to_string(version) + "             --> " +
                         std::to_string(version) + "\n"),
              std::string::npos);
  }
}

// A bad file ends after the offending line, listed and ended; without the header selected only the message
// is written.
TEST(FileHeader, BadIdentificationOrVersionEndsAfterItsLine) {
  struct Case {
    Header header;
    std::string last_line;
    std::string message;
  };
  // The first identification is wrong in its last byte only, and 5 is the first version above the
  // accepted range. 0x8000 and 0xffff are negative as signed numbers, so a check against the upper
  // limit alone would let them through.
  const Case cases[] = {
      {{.identification = 0x71768242},
       "000000   identification     71 76 82 42\n",
       "<stdin> : Bad file identification\n"},
      {{.identification = 0},
       "000000   identification     00 00 00 00\n",
       "<stdin> : Bad file identification\n"},
      {{.version = 5},
       "000004   version_number     00 05             --> 5\n",
       "<stdin> : Bad version number\n"},
      {{.version = 0x8000},
       "000004   version_number     80 00             --> -32768\n",
       "<stdin> : Bad version number\n"},
      {{.version = 0xffff},
       "000004   version_number     ff ff             --> -1\n",
       "<stdin> : Bad version number\n"},
  };
  for (const Case& c : cases) {
    // All sections are selected, yet nothing may follow the offending line.
    kvtest::RunResult listed = list(header_file(c.header), {"-p"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(messages(listed.err), c.message);
    EXPECT_TRUE(listed.out.ends_with(c.last_line)) << listed.out;

    // The header is read and checked even when it is not selected, so the status and message are
    // the same as above.
    kvtest::RunResult quiet = list(header_file(c.header), {"-pn"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(messages(quiet.err), c.message);
    EXPECT_EQ(quiet.out, kvtest::kHeadings);
  }
}

TEST(FileHeader, NotSelectedItIsReadButNotListed) {
  kvtest::RunResult r = list(header_file({}), {"-pn"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("FILE_HEADER"), std::string::npos);
  // The title stands at 0x1c = 28, which shows that the unlisted header was still read in full.
  EXPECT_TRUE(r.out.starts_with(std::string(kvtest::kHeadings) + "00001c NEW MEASUREMENT")) << r.out;
}

TEST(ModelName, NamesTheFiveModels) {
  struct Case {
    unsigned code;
    const char* name;
  };
  // The whole code decides: 0x15 joins the high digit of 0x14 to the low digit of 0x25, yet names
  // no model.
  const Case cases[] = {
      {0x14, "KV6040 100Mhz 2 Pods"}, {0x18, "KV6040 100Mhz 4 Pods"}, {0x25, "KV6045 200Mhz 2 Pods"},
      {0x29, "KV6045 200Mhz 4 Pods"}, {0x2d, "KV6045 200Mhz 6 Pods"}, {0, "Unknown model"},
      {0x15, "Unknown model"},        {0xff, "Unknown model"},
  };
  for (const Case& c : cases) EXPECT_STREQ(kvfile::model_name(c.code), c.name) << c.code;
}

// Twice the seconds since 1 January 1976.
TEST(FormatDate, CountsHalfSecondsFrom1976) {
  // A day is 86400 seconds, so 172800 counts.
  constexpr uint32_t kDay = 2 * 86400;
  struct Case {
    uint32_t count;
    const char* text;
  };
  // An odd count drops its half second: 2 * 3723 + 1 gives 3723 seconds, or 01:02:03. Days count
  // from 0, so day 59 of 1976, after 31 and 28 days, is February 29, and that leap year ends with
  // day 365. 2000 is a leap year as well. The largest count is 2147483647 seconds and has to be
  // treated as unsigned to land in 2044.
  const Case cases[] = {
      {0, "January 1, 1976 00:00:00"},
      {1, "January 1, 1976 00:00:00"},
      {2 * 3723 + 1, "January 1, 1976 01:02:03"},
      {59 * kDay, "February 29, 1976 00:00:00"},
      {60 * kDay, "March 1, 1976 00:00:00"},
      {365 * kDay, "December 31, 1976 00:00:00"},
      {366 * kDay, "January 1, 1977 00:00:00"},
      {(366 + 59) * kDay, "March 1, 1977 00:00:00"},  // 1977 has no February 29
      {0x3ff4b480, "December 31, 1992 12:00:00"},
      {0x3ff4b480 + kDay, "January 1, 1993 12:00:00"},
      {0x5a4979fe, "December 31, 1999 23:59:59"},
      {0x5a497a00, "January 1, 2000 00:00:00"},
      {0x5ae5b718, "February 29, 2000 06:07:08"},
      {0xffffffff, "January 19, 2044 03:14:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(kvfile::format_date(c.count), c.text) << c.count;
}

}  // namespace

// The end of the settings: format-editor state, file names, trace state and options, by version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;

// The four blocks in the order the settings section lists them.
void list_the_rest(kvfile::Walk& w) {
  kvfile::list_format_state(w);
  kvfile::list_files(w);
  kvfile::list_trace(w);
  kvfile::list_options(w);
}

TEST(SettingsEnd, Version4) {
  MeasurementBuilder b;
  b.byte(0x01).raw({0x08, 1, 2, 3, 4, 0x04, 0x00}).raw({0x09, 0, 0, 0, 0xFF, 0x05, 0xFF});
  b.string("").string("A.MF").string("SETUP1").string("*.*");
  b.byte(0x00);
  b.byte(0x02).string("68000").raw({0x01, 2, 10, 1, 0}).string("").raw({0x00, 1, 0, 170, 5});
  auto r = kvtest::list_block(list_the_rest, b.bytes(), 4);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000   format\n"
            "000000     act_analyzer     01                --> analyzer_2\n"
            "000001     analyzer_1\n"
            "000001       active_pos\n"
            "000001         actid        08                --> ID_FMT_LAB_GROUP\n"
            "000002         ActClk/Lab   01                --> 1\n"
            "000003         ActQual      02                --> 2\n"
            "000004         ActGroup     03                --> 3\n"
            "000005         ActChan      04                --> 4\n"
            "000006       Pod_0          04                --> pod_5\n"
            "000007       Label_0        00                --> label_1\n"
            "000008     analyzer_2\n"
            "000008       active_pos\n"
            "000008         actid        09                --> ????\n"
            "000009         ActClk/Lab   00                --> 0\n"
            "00000a         ActQual      00                --> 0\n"
            "00000b         ActGroup     00                --> 0\n"
            "00000c         ActChan      ff                --> 255\n"
            "00000d       Pod_0          05                --> undefined\n"
            "00000e       Label_0        ff                --> label_256\n"
            "00000f   io\n"
            "00000f     loadfile         00                --> \"\"\n"
            "000010     savefile         41 2e 4d 46 00    --> \"A.MF\"\n"
            "000015     autoload         53 45 54 55 50 31\n"
            "                            00                --> \"SETUP1\"\n"
            "00001c     file_mask        2a 2e 2a 00       --> \"*.*\"\n"
            "000020   trace\n"
            "000020     act_analyzer     00                --> analyzer_1\n"
            "000021   options\n"
            "000021     #options         02                --> 2\n"
            "000022     option_0\n"
            "000022     name             36 38 30 30 30 00 --> \"68000\"\n"
            "000028       flags          01                --> DISA_OPTION\n"
            "000029       code\n"
            "000029         release_nr   02                --> 2\n"
            "00002a         version_nr   0a                --> 10\n"
            "00002b         option_id    01                --> 68000\n"
            "00002c         option_type  00                --> DISA\n"
            "00002d     option_1\n"
            "00002d     name             00                --> \"\"\n"
            "00002e       flags          00                --> !DISA_OPTION\n"
            "00002f       code\n"
            "00002f         release_nr   01                --> 1\n"
            "000030         version_nr   00                --> 0\n"
            "000031         option_id    aa                --> R4HBC_TX\n"
            "000032         option_type  05");
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 1);
}

// Versions 0 to 3: no file_mask and no trace block; an option's flags come before its name, both one
// level below the option's line.
TEST(SettingsEnd, Version3) {
  MeasurementBuilder b;
  b.string("").string("").string("");
  b.byte(0x01).byte(0x00).string("z80").raw({1, 2, 3, 1});
  auto r = kvtest::list_block(
      [](kvfile::Walk& w) {
        kvfile::list_files(w);
        kvfile::list_trace(w);
        kvfile::list_options(w);
      },
      b.bytes(), 3);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000   io\n"
            "000000     loadfile         00                --> \"\"\n"
            "000001     savefile         00                --> \"\"\n"
            "000002     autoload         00                --> \"\"\n"
            "000003   options\n"
            "000003     #options         01                --> 1\n"
            "000004     option_0\n"
            "000004       flags          00                --> !DISA_OPTION\n"
            "000005       name           7a 38 30 00       --> \"z80\"\n"
            "000009       code\n"
            "000009         release_nr   01                --> 1\n"
            "00000a         version_nr   02                --> 2\n"
            "00000b         option_id    03                --> z80\n"
            "00000c         option_type  01");
  EXPECT_EQ(r.offset, b.size());
  EXPECT_EQ(r.depth, 1);
}

TEST(SettingsEnd, TraceOnlyInVersion4) {
  for (int version = 0; version <= 4; ++version) {
    auto r = kvtest::list_block(kvfile::list_trace, std::string(1, '\x02'), version);
    ASSERT_TRUE(r.completed) << r.err;
    if (version < 4) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.offset, 0u);
    } else {
      EXPECT_EQ(r.out,
                "000000   trace\n"
                "000000     act_analyzer     02                --> ????");
      EXPECT_EQ(r.offset, 1u);
    }
    EXPECT_EQ(r.depth, 1);
  }
}

TEST(Options, NoOptions) {
  auto r = kvtest::list_block(kvfile::list_options, std::string(1, '\0'), 4);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.out,
            "000000   options\n"
            "000000     #options         00                --> 0");
  EXPECT_EQ(r.depth, 1);
}

// Identities are searched: 27, 28 and 51 to 128 have no row, and 0 stands for the end of the table.
TEST(Options, IdentityNames) {
  const struct {
    unsigned identity;
    const char* name;
  } cases[] = {{0, "????"},       {1, "68000"},  {16, "cdisa template"}, {26, "Perf.Anal."},
               {27, "????"},      {28, "????"},  {29, "68302_B"},        {50, "80L188EA"},
               {51, "????"},      {128, "????"}, {129, "6800/02/08"},    {152, "H8/33"},
               {170, "R4HBC_TX"}, {171, "????"}, {255, "????"}};
  for (const auto& c : cases) {
    MeasurementBuilder b;
    b.byte(1).byte(0).string("").raw({0, 0, c.identity, 0});
    auto r = kvtest::list_block(kvfile::list_options, b.bytes(), 2);
    ASSERT_TRUE(r.completed) << r.err;
    char line[80];
    std::snprintf(line, sizeof line, "\n000005         option_id    %02x                --> %s\n", c.identity,
                  c.name);
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }
}

// A name of any length is read to its NUL, so the fields behind it stay in step.
TEST(Files, LongNamesStayInStep) {
  std::string name(60, 'N');
  MeasurementBuilder b;
  b.string(name).string("").string(std::string(120, 'x')).string("");
  b.byte(0x00).byte(0x01).string(std::string(150, 'o')).raw({0x01, 1, 2, 3, 0});
  auto r = kvtest::list_block(
      [](kvfile::Walk& w) {
        kvfile::list_files(w);
        kvfile::list_trace(w);
        kvfile::list_options(w);
      },
      b.bytes(), 4);
  ASSERT_TRUE(r.completed) << r.err;
  EXPECT_EQ(r.offset, b.size());
  EXPECT_NE(r.out.find("--> \"" + name + "\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("--> \"" + std::string(150, 'o') + "\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("         option_id    03                --> z80\n"), std::string::npos);
}

}  // namespace

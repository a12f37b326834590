// The active configuration item and the display block: its fields by version and the number of views.
#include <gtest/gtest.h>

#include <string>

#include "kvfile/measurement/sections.h"
#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;

TEST(ConfigActiveId, NamedUpTo15) {
  const struct {
    unsigned value;
    const char* line;
  } cases[] = {
      {0, "000000   config_active_id   00                --> ID_CFG_NAME_ANAL0"},
      {7, "000000   config_active_id   07                --> ID_CFG_RESET_ANAL1"},
      {9, "000000   config_active_id   09                --> ID_CFG_POD0"},
      {15, "000000   config_active_id   0f                --> ID_CFG_BOOT"},
      {16, "000000   config_active_id   10                --> ????"},
      {255, "000000   config_active_id   ff                --> ????"},
  };
  for (const auto& c : cases) {
    MeasurementBuilder b;
    b.byte(c.value);
    // The last argument is the file version the block is read as, so this test covers version 4
    // alone.
    auto r = kvtest::list_block(kvfile::list_config_active_id, b.bytes(), 4);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.depth, 1);
  }
}

// The display head by version with no views (versions 2 to 4), and coscroll's codes.
TEST(Display, HeadByVersion) {
  // From version 3 a coscroll byte stands between flags and current_view, which moves the later
  // fields on by one. The current_view byte counts from 0 and is listed from 1, so ff gives
  // view256.
  const struct {
    int version;
    // Built with an explicit length, because a plain literal would end at its first zero byte:
    // "\x01\x00\x00" would give one byte, not three.
    std::string bytes;
    const char* listing;
  } cases[] = {
      {2, std::string("\x01\x00\x00", 3),
       "000000   display\n"
       "000000     flags            01                --> COSCROLL,\n"
       "                                                  !ALIGN_VIEWS\n"
       "000001     current_view     00                --> view1\n"
       "000002     #_views          00                --> 0"},
      {3, std::string("\x02\x00\xff\x00", 4),
       "000000   display\n"
       "000000     flags            02                --> !COSCROLL,\n"
       "                                                  ALIGN_VIEWS\n"
       "000001     coscroll         00                --> OFF\n"
       "000002     current_view     ff                --> view256\n"
       "000003     #_views          00                --> 0"},
      {4, std::string("\x00\x02\x03\x00", 4),
       "000000   display\n"
       "000000     flags            00                --> !COSCROLL,\n"
       "                                                  !ALIGN_VIEWS\n"
       "000001     coscroll         02                --> ON_TIME\n"
       "000002     current_view     03                --> view4\n"
       "000003     #_views          00                --> 0"},
  };
  for (const auto& c : cases) {
    auto r = kvtest::list_block(kvfile::list_display, c.bytes, c.version);
    ASSERT_TRUE(r.completed) << r.err;
    EXPECT_EQ(r.out, c.listing);
    EXPECT_EQ(r.offset, c.bytes.size());
    // The fields are listed one level below the display heading, so depth 1 also shows that the
    // lister came back up after them.
    EXPECT_EQ(r.depth, 1);
  }
}

TEST(Display, CoscrollCodes) {
  const struct {
    unsigned value;
    const char* line;
  } cases[] = {
      {1, "000001     coscroll         01                --> ON_SAMPLE"},
      {3, "000001     coscroll         03                --> ????"},
      {4, "000001     coscroll         04                --> ????"},
      {255, "000001     coscroll         ff                --> ????"},
  };
  for (const auto& c : cases) {
    MeasurementBuilder b;
    // In order: flags, coscroll, current_view and a view count of 0, so that no view has to
    // follow.
    b.byte(0).byte(c.value).byte(0).byte(0);
    auto r = kvtest::list_block(kvfile::list_display, b.bytes(), 4);
    ASSERT_TRUE(r.completed) << r.err;
    // The newline on each side makes this match a whole line; coscroll is neither the first nor
    // the last line of the listing, so both are there.
    EXPECT_NE(r.out.find(std::string("\n") + c.line + "\n"), std::string::npos) << r.out;
  }
}

// Versions 0 and 1 hold no view count and always eight views; from version 2 the count decides. The
// views here are list views without labels (25 bytes in versions 0 to 2, 37 in version 3, 36 in 4).
TEST(Display, NumberOfViews) {
  const struct {
    int version;
    unsigned count;  // the "#_views" byte, from version 2
    size_t views;
  } cases[] = {{0, 0, 8}, {1, 0, 8}, {2, 0, 0}, {2, 1, 1}, {3, 3, 3}, {4, 9, 9}};
  for (const auto& c : cases) {
    MeasurementBuilder b;
    b.byte(0);
    if (c.version >= 3) b.byte(0);
    b.byte(0);
    if (c.version >= 2) b.byte(c.count);
    // Each pass appends one list view in the layout of the version. In version 4 the pieces add up
    // to 1 + 2 + 3 + 3 + 10 + 4 = 23 bytes.
    for (size_t k = 0; k < c.views; ++k) {
      // The view number 2, which makes it a list view, then the view's flags (three bytes up to
      // version 3, two in version 4) and three one-byte fields.
      b.byte(2).fill(c.version <= 3 ? 3 : 2).fill(3);
      if (c.version == 3) b.byte(0);
      if (c.version <= 2) {
        for (int i = 0; i < 3; ++i) b.stamp8(0x01000000, 0);
      } else {
        b.fill(3).fill(10);  // three one-byte stamps, samples and occurrences
      }
      // The last of these bytes is the label count; its 0 ends the view without any labels.
      b.fill(c.version >= 4 ? 4 : 3);
    }
    auto r = kvtest::list_block(kvfile::list_display, b.bytes(), c.version);
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    ASSERT_TRUE(r.completed) << r.err;
    // A lister that read too few or too many views would stop at another offset or run out of
    // input.
    EXPECT_EQ(r.offset, b.size());
    EXPECT_EQ(r.depth, 1);
    size_t views = 0;
    // Counts the view_nr lines. The ++at moves past the start of the last match, so no line counts
    // twice, and npos ends the loop before it could be incremented.
    for (size_t at = 0; (at = r.out.find("     view_nr          02                --> view_3 (list_view)\n",
                                         at)) != std::string::npos;
         ++at) {
      ++views;
    }
    EXPECT_EQ(views, c.views);
    EXPECT_EQ(r.out.find("#_views") != std::string::npos, c.version >= 2);
    // The search is case-sensitive, so the COSCROLL flag name, which is listed in the older
    // versions too, does not count as the field.
    EXPECT_EQ(r.out.find("coscroll") != std::string::npos, c.version >= 3);
  }
}

}  // namespace

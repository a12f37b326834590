// Analyzer acquisition blocks: mode and clocks, qualifiers, status tables by version, stamp tables with
// and without a prefix, and the times after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/block_run.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvtest::MeasurementBuilder;
using kvtest::row;

// A file of the version whose new measurement has its header and six pods not assigned, so that the
// first acquisition block begins at `anal_at`.
MeasurementBuilder before_acquisition(unsigned version, uint32_t anal_at = 0x27) {
  MeasurementBuilder b;
  b.header({.version = version});
  // The measurement starts 11 bytes ahead of the block: the byte 0x2d, four bytes of zero and six
  // pod bytes. With the default 0x27 that is 0x1c. If those bytes change, the 11 has to change
  // with them, or the offsets in the expected listings no longer fit.
  b.pad_to(anal_at - 11);
  b.place_new_meas();
  b.byte(0x2d).u32(0).fill(6, 2);
  return b;
}

// Lists the new measurement; returns its listing from the first acquisition block on.
std::string list_acquisition(const MeasurementBuilder& b, int status = 0) {
  auto r = kvtest::list(b.bytes(), {"-pn"});
  EXPECT_EQ(r.status, status) << r.err;
  // The heading follows directly on its offset of six hexadecimal digits, so stepping back 6
  // reaches the start of the line. If the heading is missing, the whole output is returned and a
  // failed comparison shows it.
  size_t at = r.out.find("   anal1_acq_block\n");
  return at == std::string::npos ? r.out : r.out.substr(at - 6);
}

// Four qualifiers not used.
void unused_qualifiers(MeasurementBuilder& b) {
  // Clock number 4 is the whole of an unused qualifier: no channel words follow it, so four
  // qualifiers take four bytes.
  b.fill(4, 4);
}

TEST(AcquisitionBlock, ListsQualifiersAndStatusesOneLevelBelowTheBlock) {
  MeasurementBuilder b = before_acquisition(3, 0x100);
  // The channels run from 0 to 95, and 96 stands for no channel assigned.
  b.byte(0).raw({0, 96, 96, 96});
  // A qualifier in use has 24 bytes after its clock number: six words of channel allocation, then
  // six words of levels. The highest bit of the first word is channel 95.
  b.byte(0).word(0xffff).fill(22, 0);  // qualifier 1 on clock_1, channels 95 to 80
  b.fill(3, 4);
  // Timing codes are words in this version. The listing puts three on a line and names the line
  // after its first code, so status_1 is followed by status_4.
  b.word(4).word(0x1234).word(0x0001).word(0xffff).word(0x0000);
  // One-byte stamps count in steps of 5 ns: 0x07 gives 7 * 5 = 35 ns, and the bit 0x08 makes the
  // time negative, so 0x09 is -5 ns. The trigger time 0x05, the trigger sample number and the
  // number of samples follow the table.
  b.raw({0x01, 0x09, 0x00, 0x07}).stamp_head(0x05).word(5).word(256);
  // A count of 0 ends the state status: no tables, trigger time or sample numbers follow, and the
  // next analyzer begins right after it.
  b.word(0);
  // An analyzer that is OFF consists of its mode byte alone.
  b.byte(4);
  std::string expected =
      "000100   anal1_acq_block\n"
      "000100     acq_mode         00                --> TIMING\n"
      "000101     clock_1_channel  00                --> 0\n"
      "000102     clock_2_channel  60                --> No channel assigned\n"
      "000103     clock_3_channel  60                --> No channel assigned\n"
      "000104     clock_4_channel  60                --> No channel assigned\n"
      "000105     qual1_settings\n"
      "000105       clock_number   00                --> clock_1\n"
      "000106       chan_alloc\n"
      "000106         chan 95-80   1111111111111111  --> 95,94,93,92,91,90,89,88,87,\n"
      "                                                  86,85,84,83,82,81,80\n"
      "000108         chan 79-64   0000000000000000  --> None\n"
      "00010a         chan 63-48   0000000000000000  --> None\n"
      "00010c         chan 47-32   0000000000000000  --> None\n"
      "00010e         chan 31-16   0000000000000000  --> None\n"
      "000110         chan 15- 0   0000000000000000  --> None\n"
      "000112       chan_level\n"
      "000112         chan 95-80   0000000000000000\n"
      "000114         chan 79-64   0000000000000000\n"
      "000116         chan 63-48   0000000000000000\n"
      "000118         chan 47-32   0000000000000000\n"
      "00011a         chan 31-16   0000000000000000\n"
      "00011c         chan 15- 0   0000000000000000\n"
      "00011e     qual2_settings\n"
      "00011e       clock_number   04                --> Qualifier not used\n"
      "00011f     qual3_settings\n"
      "00011f       clock_number   04                --> Qualifier not used\n"
      "000120     qual4_settings\n"
      "000120       clock_number   04                --> Qualifier not used\n"
      "000121     timing_acq_status\n"
      "000121       #_status_codes 00 04             --> 4\n"
      "000123       status_table\n"
      "000123         status_1     0001001000110100 0000000000000001 1111111111111111\n"
      "000129         status_4     0000000000000000 \n"
      "00012b       stamp_table\n"
      "00012b         stamp_1      01                --> +5 ns\n"
      "00012c         stamp_2      09                --> -5 ns\n"
      "00012d         stamp_3      00                --> +0 ns\n"
      "00012e         stamp_4      07                --> +35 ns\n"
      "00012f       trigger_time   05                --> +25 ns\n"
      "000130       trigger_smpnr  00 05             --> 5\n"
      "000132       #_meas_samples 01 00             --> 256\n"
      "000134     state_acq_status\n"
      "000134       #_status_codes 00 00             --> Empty\n"
      "000136   anal2_acq_block\n"
      "000136     acq_mode         04                --> OFF\n"
      "\n";
  EXPECT_EQ(list_acquisition(b), expected);
}

// A "state" status of four codes 0xa5, 0x5a, 0xff, 0x01 with one-byte stamps from version 3 on.
TEST(AcquisitionBlock, ListsStateCodesAsBytesFromVersion3AndAsWordsBefore) {
  {
    MeasurementBuilder b = before_acquisition(4);
    b.byte(1).raw({1, 2, 3, 4});
    unused_qualifiers(b);
    // The timing status is empty, which puts the state status at 0x27 + 5 + 4 + 2 = 0x32 in both
    // halves of this test.
    b.word(0);
    // Four codes take four bytes here, so the stamp table starts at 0x38; as words, in the older
    // file below, they end at 0x3c.
    b.word(4).raw({0xa5, 0x5a, 0xff, 0x01});
    // Stamps differ in length. In 10 c8 the bit 0x10 announces a further byte, and 0xc8 = 200
    // steps of 5 ns make 1 us. 18 01 has the sign bit as well and gives -5 ns, while 08, a
    // negative zero, is listed as +0 ns. The two words after the trigger time are signed: 0xffff
    // is -1 and 0x8000 is -32768.
    b.raw({0x10, 0xc8, 0x00, 0x08, 0x18, 0x01}).stamp_var(0).word(0xffff).word(0x8000);
    b.byte(4);
    std::string listing = list_acquisition(b);
    std::string state = listing.substr(listing.find("000032     state_acq_status"));
    EXPECT_EQ(state,
              "000032     state_acq_status\n"
              "000032       #_status_codes 00 04             --> 4\n"
              "000034       status_table\n"
              "000034         status_1     10100101         01011010         11111111\n"
              "000037         status_4     00000001         \n"
              "000038       stamp_table\n"
              "000038         stamp_1      10 c8             --> +1 us\n"
              "00003a         stamp_2      00                --> +0 ns\n"
              "00003b         stamp_3      08                --> +0 ns\n"
              "00003c         stamp_4      18 01             --> -5 ns\n"
              "00003e       trigger_time   00                --> +0 ns\n"
              "00003f       trigger_smpnr  ff ff             --> -1\n"
              "000041       #_meas_samples 80 00             --> -32768\n"
              "000043   anal2_acq_block\n"
              "000043     acq_mode         04                --> OFF\n"
              "\n");
  }
  {
    MeasurementBuilder b = before_acquisition(1);
    b.byte(1).raw({1, 2, 3, 4});
    unused_qualifiers(b);
    b.word(0);
    b.word(4).word(0xa5a5).word(0x5a5a).word(0xffff).word(0x0001);
    // A prefix length of 0 means that the table holds whole stamps of 8 bytes.
    b.byte(0);
    // Counts are steps of 5 ns after the origin, so 200 becomes +1 us and 2 becomes +10 ns.
    for (uint64_t t : {200u, 0u, 1u, 2u}) b.stamp8_count(kvtest::kTimeOrigin + t);
    // After the table an old file has four whole stamps in this order: start, last, end and
    // trigger time. A start stamp of zero is listed as a plain 0, not as a time, whereas the
    // origin itself, 01 followed by seven zero bytes, is +0 ns. One count before the origin is 00
    // ff ff ff 3f ff ff ff, because the lower four bytes carry 30 bits of the count.
    b.stamp8_count(0)
        .stamp8(0x01000000, 0)
        .stamp8_count(kvtest::kTimeOrigin - 1)
        .stamp8_count(kvtest::kTimeOrigin + 300);
    // The second analyzer follows the trigger stamp at once: the trigger sample number and the
    // sample count of the newer versions are not in this file.
    b.byte(4);
    std::string listing = list_acquisition(b);
    const std::string wrap(28, ' ');
    auto stamp = [&](uint32_t at, int depth, const char* name, const char* second, const char* time) {
      // The contents column starts at 28 and holds six bytes a line, 17 characters, hence the cut
      // at 45. The last two bytes go on the next line, and 13 blanks after their five characters
      // bring the arrow to column 46.
      return row(at, depth, name, "01 00 00 00 00 00").substr(0, 45) + "\n" + wrap + second +
             std::string(13, ' ') + "--> " + time + "\n";
    };
    // If the heading is missing, find returns npos and substr throws, which fails the test.
    EXPECT_EQ(listing.substr(listing.find("000032     state_acq_status")),
              "000032     state_acq_status\n"
              "000032       #_status_codes 00 04             --> 4\n"
              "000034       status_table\n"
              "000034         status_1     1010010110100101 0101101001011010 1111111111111111\n"
              "00003a         status_4     0000000000000001 \n"
              "00003c       lth_prefix     00                --> No time stamp prefix\n"
              "00003d       stamp_table\n" +
                  stamp(0x3d, 4, "stamp_1", "00 c8", "+1 us") + stamp(0x45, 4, "stamp_2", "00 00", "+0 ns") +
                  stamp(0x4d, 4, "stamp_3", "00 01", "+5 ns") + stamp(0x55, 4, "stamp_4", "00 02", "+10 ns") +
                  row(0x5d, 3, "start_time", "00 00 00 00 00 00").substr(0, 45) + "\n" + wrap + "00 00" +
                  std::string(13, ' ') + "--> 0\n" + stamp(0x65, 3, "last_time", "00 00", "+0 ns") +
                  row(0x6d, 3, "end_time", "00 ff ff ff 3f ff").substr(0, 45) + "\n" + wrap + "ff ff" +
                  std::string(13, ' ') + "--> -5 ns\n" + stamp(0x75, 3, "trigger_time", "01 2c", "+1.5 us") +
                  "00007d   anal2_acq_block\n"
                  "00007d     acq_mode         04                --> OFF\n"
                  "\n");
  }
}

// Bytes written as hexadecimal pairs with blanks between them: "01 00 c8".
std::string hex(const std::string& text) {
  std::string bytes;
  // Steps over two digits and a blank at a time. The blank after the last pair may be missing, and
  // an empty text gives no bytes, as the entries behind a prefix of 8 bytes need.
  for (size_t at = 0; at + 1 < text.size(); at += 3) {
    bytes.push_back(static_cast<char>(std::stoi(text.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

// A field as listed on its line and the lines that continue it: the contents column (28 to 45) joined by
// blanks, and the interpretation from "--> " on.
struct Listed {
  std::string contents;
  std::string interp;
};
// Takes the first field of that name and leaves both strings empty if there is none.
Listed field_of(const std::string& listing, const std::string& name) {
  Listed f;
  bool in_field = false;
  for (const std::string& line : kvtest::lines_of(listing)) {
    const std::string field = kvtest::name_at(line);
    // A continuation line counts only while the wanted field is being read; the first line of
    // another field after it ends the search.
    if (field != name && (field != "(continued)" || !in_field)) {
      if (in_field) break;
      continue;
    }
    in_field = true;
    std::string part = line.size() > 28 ? line.substr(28, 18) : "";
    // For a part of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole part is erased.
    part.erase(part.find_last_not_of(' ') + 1);
    // Joining with one blank makes a stamp that was split after six bytes read like the text it
    // was built from.
    if (!part.empty()) f.contents += (f.contents.empty() ? "" : " ") + part;
    if (size_t arrow = line.find("--> "); arrow != std::string::npos) f.interp = line.substr(arrow);
  }
  return f;
}

// An analyzer in TIMING mode, no clock channels and no qualifiers, whose timing status has the two codes
// 0x0001 and 0x0002; the stamp table of an old file and its times follow.
MeasurementBuilder before_stamp_table(unsigned version) {
  MeasurementBuilder b = before_acquisition(version);
  b.byte(0).fill(4, 96);
  unused_qualifiers(b);
  // The count and two codes take 6 bytes from 0x30 on, so the prefix length lies at 0x36. The
  // expected listings of the next test have that offset written into them.
  b.word(2).word(1).word(2);
  return b;
}

// A prefix of p bytes in an old file: the stamp table's entries hold only the other 8 - p bytes of each
// stamp, and each entry is decoded together with the prefix.
TEST(StampTable, JoinsThePrefixWithEachEntry) {
  const struct {
    // Prefix and entry together must make 8 bytes. In the first case the second entry joins to 01
    // 00 00 00 3f ff ff ff, which is 2^30 - 1 counts, and 1073741823 * 5 ns = 5.368709115 s. With
    // a prefix of 8 bytes the entries are empty, and both are listed at the same offset with the
    // time of the prefix.
    const char* prefix;
    const char* entry1;
    const char* entry2;
    const char* listing;
  } cases[] = {
      {"01 00 00", "00 00 00 00 c8", "00 3f ff ff ff",
       "000036       lth_prefix     03                --> 3\n"
       "000037       stamp_prefix   01 00 00 \n"
       "00003a       stamp_table\n"
       "00003a         stamp_1      00 00 00 00 c8    --> +1 us\n"
       "00003f         stamp_2      00 3f ff ff ff    --> +5.368709115 s\n"},
      {"01", "00 00 00 00 00 00 c8", "00 00 00 00 00 00 00",
       "000036       lth_prefix     01                --> 1\n"
       "000037       stamp_prefix   01 \n"
       "000038       stamp_table\n"
       "000038         stamp_1      00 00 00 00 00 00\n"
       "                            c8                --> +1 us\n"
       "00003f         stamp_2      00 00 00 00 00 00\n"
       "                            00                --> +0 ns\n"},
      {"00 ff ff ff 3f ff ff ff", "", "",
       "000036       lth_prefix     08                --> 8\n"
       "000037       stamp_prefix   00 ff ff ff 3f ff ff ff \n"
       "00003f       stamp_table\n"
       "00003f         stamp_1                        --> -5 ns\n"
       "00003f         stamp_2                        --> -5 ns\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    MeasurementBuilder b = before_stamp_table(2);
    std::string prefix = hex(c.prefix);
    b.byte(static_cast<unsigned>(prefix.size())).raw(prefix).raw(hex(c.entry1)).raw(hex(c.entry2));
    // Taken after the last entry, where the four whole stamps must begin whatever the length of
    // the prefix.
    uint32_t times_at = b.offset();
    b.stamp8_count(kvtest::kTimeOrigin).stamp8_count(kvtest::kTimeOrigin).stamp8_count(kvtest::kTimeOrigin);
    b.stamp8_count(kvtest::kTimeOrigin);
    b.word(0).byte(4);
    std::string listing = list_acquisition(b);
    size_t from = listing.find("000036       lth_prefix");
    // The match starts after the six digits of the offset, so to - 6 is the beginning of the
    // start_time line and the end of the part to compare.
    size_t to = listing.find("       start_time");
    ASSERT_NE(to, std::string::npos) << listing;
    EXPECT_EQ(listing.substr(from, to - 6 - from), c.listing);
    // The whole stamps after the table are read in step.
    EXPECT_EQ(listing.substr(to - 6, 6), kvtest::offset_text(times_at));
    // Four stamps of 8 bytes and the empty state count of 2 bytes make 34.
    EXPECT_TRUE(listing.ends_with(row(times_at + 34, 1, "anal2_acq_block") +
                                  row(times_at + 34, 2, "acq_mode", "04", "OFF") + "\n"));
  }
}

// Every prefix length 1 to 8 in files of versions 0 to 2, on stamps whose every byte differs: the prefix
// and the entry joined are the stamp, decoded to its worked time; the entry shows its own 8 - p bytes, and
// the whole stamps after the table are read in step.
TEST(StampTable, EveryPrefixLengthDecodesTheJoinedStamp) {
  const struct {
    const char* stamp;
    const char* time;
  } stamps[] = {
      // origin + 0x20304 x 2^30 + 0x5060708 counts = 707,832,506,622,760 ns after the trigger
      {"01 02 03 04 05 06 07 08", "--> +707.83250662276 ks"},
      // origin - (0x10204 x 2^30 - 0x3bfaf9f8) counts = 354,608,943,275,560 ns before the trigger
      {"00 fe fd fc 3b fa f9 f8", "--> -354.60894327556 ks"},
  };
  for (unsigned version = 0; version <= 2; ++version) {
    for (const auto& s : stamps) {
      for (size_t p = 1; p <= 8; ++p) {
        SCOPED_TRACE(testing::Message() << "version " << version << ", " << s.stamp << ", prefix " << p);
        const std::string stamp = hex(s.stamp);
        MeasurementBuilder b = before_acquisition(version);
        b.byte(0).fill(4, 96);
        unused_qualifiers(b);
        // One status code means one table entry, so a single stamp supplies both the prefix and
        // the entry.
        b.word(1).word(0x0001);
        // The bytes after the length are the same for every p, and the length alone moves the
        // border between prefix and entry. A wrong split therefore shows in the contents or the
        // time of the entry.
        b.byte(static_cast<unsigned>(p)).raw(stamp);  // the prefix, then the entry: the stamp's 8 bytes
        b.stamp8_count(0).stamp8_count(0).stamp8_count(0).stamp8_count(kvtest::kTimeOrigin + 300);
        b.word(0).byte(4);
        const std::string listing = list_acquisition(b);
        const Listed entry = field_of(listing, "stamp_1");
        EXPECT_EQ(entry.interp, s.time);
        // Each byte takes three characters of the text: for p = 6 the rest starts at 18 and is "07
        // 08". For p = 8 the product 24 would lie beyond the 23 characters and substr would throw,
        // so it is held at 23, which gives an empty string.
        EXPECT_EQ(entry.contents, std::string(s.stamp).substr(std::min<size_t>(3 * p, 23)));
        // 300 counts of 5 ns are 1.5 us. The trigger is the last of the four stamps, so it comes
        // out right only if the bytes before it were counted correctly.
        EXPECT_EQ(field_of(listing, "trigger_time").interp, "--> +1.5 us");
      }
    }
  }
}

TEST(StampTable, APrefixOfMoreThanEightBytesIsFatal) {
  MeasurementBuilder b = before_stamp_table(0);
  // The 20 bytes after the length are more than the 9 it asks for, so the run ends because of the
  // length and not because the file does.
  b.byte(9).fill(20, 0);
  auto r = kvtest::list(b.bytes(), {"-pn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(kvtest::messages(r.err), "<stdin> : Bad time stamp prefix\n");
  // The bad length itself is still listed, and nothing comes after it.
  EXPECT_TRUE(r.out.ends_with("000036       lth_prefix     09                --> 9\n")) << r.out;
}

TEST(AcquisitionBlock, ListsUnknownModesAndClocksInFull) {
  MeasurementBuilder b = before_acquisition(3);
  b.byte(5).raw({95, 96, 0, 0xff});
  // An unknown clock number is followed by the 24 bytes of channel words, just like a known one; 4
  // is the value that leaves them out. The next qualifier is therefore at 0x2c + 1 + 24 = 0x45.
  b.byte(5).fill(24, 0);
  b.fill(3, 4);
  b.word(0).word(0).byte(4);
  std::string listing = list_acquisition(b);
  EXPECT_TRUE(listing.starts_with(row(0x27, 1, "anal1_acq_block") + row(0x27, 2, "acq_mode", "05", "????") +
                                  row(0x28, 2, "clock_1_channel", "5f", "95") +
                                  row(0x29, 2, "clock_2_channel", "60", "No channel assigned") +
                                  row(0x2a, 2, "clock_3_channel", "00", "0") +
                                  row(0x2b, 2, "clock_4_channel", "ff", "255") +
                                  row(0x2c, 2, "qual1_settings") +
                                  row(0x2c, 3, "clock_number", "05", "????") + row(0x2d, 3, "chan_alloc")))
      << listing;
  // The offsets of this tail show that the channel words were read in full, although their lines
  // are not compared.
  EXPECT_TRUE(listing.ends_with(
      row(0x45, 2, "qual2_settings") + row(0x45, 3, "clock_number", "04", "Qualifier not used") +
      row(0x46, 2, "qual3_settings") + row(0x46, 3, "clock_number", "04", "Qualifier not used") +
      row(0x47, 2, "qual4_settings") + row(0x47, 3, "clock_number", "04", "Qualifier not used") +
      row(0x48, 2, "timing_acq_status") + row(0x48, 3, "#_status_codes", "00 00", "Empty") +
      row(0x4a, 2, "state_acq_status") + row(0x4a, 3, "#_status_codes", "00 00", "Empty") +
      row(0x4c, 1, "anal2_acq_block") + row(0x4c, 2, "acq_mode", "04", "OFF") + "\n"))
      << listing;
}

TEST(AcquisitionBlock, ANegativeStatusCountListsItsHeadingsAndNoEntries) {
  MeasurementBuilder b = before_acquisition(3);
  b.byte(0).fill(4, 96);
  unused_qualifiers(b);
  // The count is signed, so 0xffff is -1. Unlike a count of 0, which ends the status, it is
  // followed by the trigger time and the two sample words, so these must be in the file.
  b.word(0xffff).stamp_var(0).word(0).word(0);
  b.word(0).byte(4);
  // Both tables are empty, so their headings and the trigger time share the offset 0x32. The
  // trigger time takes one byte and the two words four, which puts the state status at 0x37.
  std::string listing = list_acquisition(b);
  // The fields after the headings stay at the level of the headings.
  EXPECT_NE(
      listing.find(row(0x30, 2, "timing_acq_status") + row(0x30, 3, "#_status_codes", "ff ff", "-1") +
                   row(0x32, 3, "status_table") + row(0x32, 3, "stamp_table") +
                   row(0x32, 3, "trigger_time", "00", "+0 ns") + row(0x33, 3, "trigger_smpnr", "00 00", "0") +
                   row(0x35, 3, "#_meas_samples", "00 00", "0") + row(0x37, 2, "state_acq_status")),
      std::string::npos)
      << listing;
}

}  // namespace

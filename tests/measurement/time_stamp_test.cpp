// Time stamps: both raw layouts, decoding, the units and points of printed times, and the arithmetic.
#include "kvfile/measurement/time_stamp.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kvfile/measurement/walk.h"
#include "kvfile/outputs/listing.h"
#include "tests/support/measurement_builder.h"

namespace {

using kvfile::TimeValue;

// Bytes written as hexadecimal pairs with blanks between them: "20 01 2c".
std::string hex(const std::string& text) {
  std::istringstream in(text);
  std::string bytes;
  for (unsigned b; in >> std::hex >> b;) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// The listing of a stamp field "stamp_1" at depth 0: offset, name at 7, the raw bytes at 28 six to a line
// (further lines indented to 28), "--> " at 46 on the last line, then the time.
std::string stamp_line(const std::string& raw, const std::string& time) {
  std::string s = "000000 stamp_1";
  s.resize(28, ' ');
  for (size_t at = 0; at < raw.size(); at += 18) {
    if (at != 0) s += "\n" + std::string(28, ' ');
    s += raw.substr(at, 17);
  }
  size_t column = s.size() - (s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
  return s + std::string(46 - column, ' ') + "--> " + time;
}

// A walk over the given bytes, as the file header leaves it for a version, with the listing writer as its
// consumer; the messages of a walk that ends early are kept.
class StampListing {
 public:
  StampListing(int version, const std::string& bytes)
      : in_(bytes),
        listing_(*out_.rdbuf(), "<stdout>"),
        walk_(*in_.rdbuf(), "<stdin>", kvfile::kAllSections, listing_) {
    walk_.version = version;
  }
  // Runs the listing code; false when the walk ended early.
  template <class Body>
  bool list(Body body) {
    try {
      body(walk_);
      walk_.finish();
      return true;
    } catch (const kvfile::Error& e) {
      err_ << e.message << "\n";
      return false;
    }
  }
  std::string text() {
    listing_.flush();
    return out_.str();
  }
  std::string messages() const { return err_.str(); }
  uint32_t offset() const { return walk_.offset(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  kvfile::Listing listing_;
  kvfile::Walk walk_;
};

std::string list_field(int version, const std::string& bytes, bool relative) {
  StampListing listing(version, bytes);
  listing.list([relative](kvfile::Walk& w) {
    if (relative) {
      w.rel_time("stamp_1");
    } else {
      w.time("stamp_1");
    }
  });
  EXPECT_EQ(listing.offset(), bytes.size()) << "the whole stamp is read";
  return listing.text();
}

// The text after the listing's last "--> " marker.
std::string time_of(const std::string& listing) {
  return listing.substr(listing.rfind("--> ") + 4);
}

struct WorkedExample {
  int version;
  bool relative;
  const char* raw;
  const char* time;  // the text after the "--> " marker
};

TEST(TimeField, ListsTheWorkedExamples) {
  const WorkedExample cases[] = {
      {3, false, "20 01 2c", "1.5 us"},
      {3, true, "18 64", "-500 ns"},
      {3, true, "28 03 0d", "-3.905 us"},
      {4, true, "00", "+0 ns"},
      {3, true, "08", "+0 ns"},
      {4, false, "00", "0"},
      {3, false, "40 40 00 00 00", "5.36870912 s"},
      {2, true, "01 00 00 00 00 00 00 c8", "+1 us"},
      {2, true, "00 ff ff ff 3f ff ff ff", "-5 ns"},
      {2, true, "00 00 00 00 00 00 00 00", "0"},
      {2, true, "01 00 00 00 00 00 00 00", "+0 ns"},
      {2, false, "00 00 00 00 00 00 01 2c", "1.5 us"},
  };
  for (const WorkedExample& c : cases) {
    EXPECT_EQ(list_field(c.version, hex(c.raw), c.relative), stamp_line(c.raw, c.time)) << c.raw;
  }
}

TEST(TimeField, WrapsSixteenByteStampsOverThreeLinesAndKeepsTheLow62Bits) {
  // n = 15: all 16 bytes are read; the magnitude's bits beyond the 62nd are lost, leaving 2^62 - 1.
  const std::string raw = "f7 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff";
  EXPECT_EQ(list_field(3, hex(raw), false), stamp_line(raw, "23058430.092136939515 ks"));
  // As a relative field the same magnitude is origin + (2^62 - 1), modulo 2^62: one count before it.
  EXPECT_EQ(list_field(4, hex(raw), true), stamp_line(raw, "-5 ns"));
  // The sign bit turns it round.
  const std::string before = "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff";
  EXPECT_EQ(list_field(4, hex(before), true), stamp_line(before, "+5 ns"));
  // Eight bytes of an old stamp take two lines.
  EXPECT_EQ(list_field(2, hex("01 00 00 00 00 00 00 c8"), true),
            "000000 stamp_1              01 00 00 00 00 00\n"
            "                            00 c8             --> +1 us");
  // Seven bytes take two lines.
  const std::string seven = "60 00 00 00 00 00 c8";
  EXPECT_EQ(list_field(3, hex(seven), false), stamp_line(seven, "1 us"));
}

TEST(TimeField, PrintsEveryMagnitudeInItsUnitExactly) {
  struct Figure {
    uint64_t counts;  // of 5 ns
    const char* text;
  };
  const Figure figures[] = {
      {1, "5 ns"},
      {199, "995 ns"},
      {200, "1 us"},
      {201, "1.005 us"},
      {200'000, "1 ms"},
      {200'100, "1.0005 ms"},
      {200'000'000, "1 s"},
      {200'000'000'000, "1 ks"},
      {200'000'000'000'000, "1000 ks"},
      {246'913'578'024'691, "1234.567890123455 ks"},
      // Beyond 2^62 ns the figure stays exact.
      {(uint64_t{1} << 61) + 1, "11529215.046068469765 ks"},
      {(uint64_t{1} << 62) - 1, "23058430.092136939515 ks"},
  };
  using kvtest::MeasurementBuilder;
  for (const Figure& f : figures) {
    std::string text = f.text;
    for (int version : {3, 4}) {
      EXPECT_EQ(time_of(list_field(version, MeasurementBuilder().stamp_var(f.counts).bytes(), false)), text);
    }
    EXPECT_EQ(time_of(list_field(2, MeasurementBuilder().stamp8_count(f.counts).bytes(), false)), text);
    if (f.counts > kvtest::kTimeOrigin) continue;  // relative distances reach as far as the origin
    EXPECT_EQ(time_of(list_field(3, MeasurementBuilder().stamp_var(f.counts, true).bytes(), true)),
              "-" + text);
    EXPECT_EQ(time_of(list_field(4, MeasurementBuilder().stamp_var(f.counts).bytes(), true)), "+" + text);
    EXPECT_EQ(time_of(list_field(2, MeasurementBuilder().stamp8_count(kvtest::kTimeOrigin + f.counts).bytes(),
                                 true)),
              "+" + text);
    EXPECT_EQ(time_of(list_field(2, MeasurementBuilder().stamp8_count(kvtest::kTimeOrigin - f.counts).bytes(),
                                 true)),
              "-" + text);
  }
}

TEST(TimeField, OldStampsWithTopBitsInTheLowWordCountModulo2To62) {
  const struct {
    const char* raw;
    const char* text;
  } cases[] = {
      {"00 00 00 00 40 00 00 00", "5.36870912 s"},    // low 2^30: one unit of the high word
      {"00 00 00 01 00 00 00 00", "5.36870912 s"},    // the same value, written as the instrument does
      {"ff ff ff ff c0 00 00 00", "10.73741824 s"},   // (2^32 - 1 + 3) x 2^30 wraps to 2^31 counts
      {"00 00 00 00 ff ff ff ff", "21.474836475 s"},  // 2^32 - 1 counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_of(list_field(1, hex(c.raw), false)), c.text) << c.raw;
  }
}

TEST(TimeField, EndOfInputInsideAStampPrintsNoTime) {
  for (auto [version, raw] : {std::pair{2, "01 00 00 00 00 00 00"}, std::pair{3, "20 01"}}) {
    StampListing listing(version, hex(raw));
    EXPECT_FALSE(listing.list([](kvfile::Walk& w) { w.rel_time("trigger_time"); }));
    EXPECT_EQ(listing.messages(), "<stdin> : Premature EOF\n");
    EXPECT_EQ(listing.text(), "000000 trigger_time");
  }
}

TEST(TimeArithmetic, WrapsModulo2To62AndCarriesAt2To30) {
  constexpr uint32_t kLowMax = (uint32_t{1} << 30) - 1;
  TimeValue r;
  kvfile::time_add({0, kLowMax}, {0, 1}, r);
  EXPECT_EQ(r.high, 1u);
  EXPECT_EQ(r.low, 0u);
  kvfile::time_add({0xffffffff, kLowMax}, {0, 1}, r);
  EXPECT_EQ(r.high, 0u);
  EXPECT_EQ(r.low, 0u);
  kvfile::time_sub({5, 0}, {0, 1}, r);
  EXPECT_EQ(r.high, 4u);
  EXPECT_EQ(r.low, kLowMax);
  kvfile::time_sub({0, 0}, {0, 1}, r);
  EXPECT_EQ(r.high, 0xffffffffu);
  EXPECT_EQ(r.low, kLowMax);

  TimeValue a{0x80000000, 1};
  kvfile::time_mul(a, 2, a);  // the result over an operand; 2^62 is lost
  EXPECT_EQ(a.high, 0u);
  EXPECT_EQ(a.low, 2u);
  kvfile::time_mul({3, 7}, 0, r);
  EXPECT_EQ(r.high, 0u);
  EXPECT_EQ(r.low, 0u);
  kvfile::time_mul({0, kLowMax}, 0xffff, r);  // (2^30 - 1) x 65535
  EXPECT_EQ((uint64_t{r.high} << 30) + r.low, uint64_t{kLowMax} * 0xffff);

  TimeValue d{1, 0};  // 1073741824
  EXPECT_EQ(kvfile::time_div10(d), 4u);
  EXPECT_EQ(d.high, 0u);
  EXPECT_EQ(d.low, 107374182u);
}

}  // namespace

// The listing of a cut file is what the field printers had written when the read of the missing byte
// failed, byte for byte: every line up to that field, the field's name, and as much of its contents as was
// written before the read. The expected text is made here from the listing of the whole file, its offsets
// and the way each kind of field is written:
//   - most fields are read whole, then shown: the name alone;
//   - a field whose contents column is begun before its bytes are read (chan_assign, the L1-L8 line
//     types): the name and the blanks to column 28; trw_line_order the same for each group of six bytes,
//     each group shown when it is read;
//   - a "ch" row writes its "b" before the word; stamp_prefix writes "%02x " per byte as it is read; the
//     channel delay rows and the disa flags show each byte as it is read;
//   - a table's line begins its contents column, and each entry is shown as it is read;
//   - a byte of no field (the skipped bytes of old clock and label records, the gap before a section)
//     leaves the field before it whole.
// A listing that loses its tail, or gains one, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programs/mfprint/mfprint.h"
#include "tests/support/hardening.h"
#include "tests/support/measurement_builder.h"
#include "tests/support/random_measurement.h"

namespace {

struct Line {
  size_t start = 0;  // of the line in the listing
  std::string text;
  bool heading = false;  // begins with an offset
  uint32_t offset = 0;
};

std::vector<Line> lines_of(const std::string& listing) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    Line line{start, listing.substr(start, end - start)};
    const std::string& t = line.text;
    size_t digits = 0;
    while (digits < t.size() && std::isxdigit(static_cast<unsigned char>(t[digits])) &&
           !std::isupper(static_cast<unsigned char>(t[digits])))
      ++digits;
    if (digits >= 6 && (digits == t.size() || t[digits] == ' ')) {
      line.heading = true;
      line.offset = static_cast<uint32_t>(std::stoul(t.substr(0, digits), nullptr, 16));
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Where a heading line's name begins: past the offset and the blanks after it.
size_t name_column(const std::string& line) {
  size_t c = line.find_first_not_of(' ', line.find(' '));
  return c == std::string::npos ? line.size() : c;
}
// The line up to the end of its name: up to column 28 without the blanks before it, or the whole line
// when its name runs to 28 or past it (its contents then stand on the next line).
std::string up_to_name(const std::string& line) {
  if (line.size() > 28 && line[27] != ' ') return line;
  std::string head = line.substr(0, std::min<size_t>(28, line.size()));
  head.erase(head.find_last_not_of(' ') + 1);
  return head;
}
// A heading line's name.
std::string name_of(const std::string& line) {
  const std::string head = up_to_name(line);
  const size_t c = name_column(head);
  return c >= head.size() ? std::string() : head.substr(c);
}

// The bytes a field's lines show in the contents column: hexadecimal pairs, and runs of binary digits
// (with the "b" of a channel row), eight to a byte.
size_t bytes_shown(const std::vector<Line>& lines, size_t first, size_t end) {
  static const std::regex pair("[0-9a-f]{2}");
  static const std::regex bits("b?([01]{8})+");
  size_t n = 0;
  for (size_t i = first; i < end; ++i) {
    const std::string& t = lines[i].text;
    if (i == first && t.size() > 28 && t[27] != ' ') continue;  // the name reaches the contents column
    if (t.size() <= 28) continue;
    const size_t marker = t.find("-->", 28);
    std::istringstream words(t.substr(28, marker == std::string::npos ? std::string::npos : marker - 28));
    for (std::string w; words >> w;) {
      if (std::regex_match(w, pair)) {
        n += 1;
      } else if (std::regex_match(w, bits)) {
        n += (w.size() - (w[0] == 'b')) / 8;
      }
    }
  }
  return n;
}

// The line cut at the column, or filled with blanks up to it.
std::string padded(std::string s, size_t column) {
  s.resize(column, ' ');
  return s;
}

// The listing of the file cut at `cut` bytes (the read of byte `cut` fails), made from the listing of the
// whole file under the same selection.
std::string cut_listing(const std::string& whole, const std::vector<Line>& lines, uint32_t cut) {
  size_t h = lines.size();  // the last heading at or before the cut
  size_t next = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].heading) continue;
    if (lines[i].offset <= cut) {
      h = i;
    } else {
      next = i;
      break;
    }
  }
  // Everything before the first heading past the cut: that heading's line had not begun (the newline
  // that ended the line before it was its own).
  const auto up_to_next = [&] {
    std::string text = whole.substr(0, next < lines.size() ? lines[next].start : whole.size());
    if (text.ends_with("\n") && !text.ends_with("\n\n")) text.pop_back();
    return text;
  };
  if (h == lines.size()) return up_to_next();
  const Line& line = lines[h];
  const size_t n = bytes_shown(lines, h, next);
  const size_t p = cut - line.offset;
  if (p >= n) return up_to_next();

  const std::string before = whole.substr(0, line.start);
  const std::string name = name_of(line.text);
  std::smatch m;
  static const std::regex line_type("L[1-8]");
  static const std::regex ch_row("ch [ 0-9]\\d-[ 0-9]\\d");
  static const std::regex chan_row("chan ([ 0-9]\\d)-([ 0-9]\\d)");
  static const std::regex table_line("(sample|status)_\\d+");
  std::string text;
  if (name == "chan_assign" || std::regex_match(name, line_type)) {
    text = padded(line.text, 28);
  } else if (name == "trw_line_order") {
    const size_t group = p / 6;
    for (size_t i = 0; i < group; ++i) text += lines[h + i].text + "\n";
    text += padded(lines[h + group].text, 28);
  } else if (std::regex_match(name, ch_row)) {
    text = padded(line.text, 29);
  } else if (name == "stamp_prefix") {
    text = padded(line.text, 28 + 3 * p);
  } else if (std::regex_match(name, m, chan_row) && std::stoi(m[2]) - std::stoi(m[1]) == 15) {
    text = p == 0 ? up_to_name(line.text) : padded(line.text, 28 + 3 * p - 1);
  } else if (name == "flags" && h > 0 && name_of(lines[h - 1].text) == "disa") {
    text = p == 0 ? up_to_name(line.text) : padded(line.text, 30);
  } else if (std::regex_match(name, m, table_line)) {
    // Entries of 16 or 8 binary digits: samples one blank apart, status codes at three columns.
    static constexpr size_t kStatusColumns[] = {28, 45, 62};
    const size_t digits = std::min(line.text.find(' ', 28), line.text.size()) - 28;
    const size_t entry = p / (digits / 8);
    text = padded(line.text, m[1] == "sample" ? 28 + 17 * entry : kStatusColumns[entry]);
  } else if (name.empty()) {
    // A field without a name stands at the name column of the heading before it, its sibling.
    size_t sibling = h;
    while (sibling > 0 && !lines[--sibling].heading) {
    }
    text = padded(line.text, sibling < h ? name_column(lines[sibling].text) : 7);
  } else {
    text = up_to_name(line.text);
  }
  return before + text;
}

kvtest::RunResult list(const std::string& bytes, const std::string& selection) {
  return kvtest::run_on_view(mfprint::run, {"mfprint", selection}, bytes);
}

// Lists the file cut at every byte (under the sanitizers at a sample of them) and compares each listing
// that ends early with the one made from the whole listing.
void check_every_cut(const std::string& bytes, const std::string& selection) {
  const kvtest::RunResult whole = list(bytes, selection);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<Line> lines = lines_of(whole.out);
  for (size_t cut : kvtest::field_cut_offsets(bytes.size())) {
    const kvtest::RunResult r = list(bytes.substr(0, cut), selection);
    if (r.status == 0) continue;  // the selection does not read so far
    ASSERT_EQ(kvtest::messages(r.err), "<stdin> : Premature EOF\n") << selection << " cut " << cut;
    const std::string expected = cut_listing(whole.out, lines, static_cast<uint32_t>(cut));
    if (r.out != expected) {
      // The listings differ at their ends: the last lines of each show how.
      const auto tail = [](const std::string& s) {
        return s.substr(s.size() - std::min<size_t>(s.size(), 240));
      };
      FAIL() << selection << " cut " << cut << "\nlisted:\n[" << tail(r.out) << "]\nexpected:\n["
             << tail(expected) << "]";
    }
  }
}

TEST(CutListing, EveryExampleUnderEverySelection) {
  for (const auto& entry : std::filesystem::directory_iterator(kvtest::source_path("examples"))) {
    if (entry.path().extension() != ".mf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = kvtest::read_file(entry.path().string());
    for (const char* selection : {"-p", "-ph", "-pn", "-pr", "-ps", "-pnr"})
      check_every_cut(bytes, selection);
  }
}

// Random files of every version hold every record family in many shapes: the old skipped bytes, stamp
// prefixes, labels of few and many channels, disa blocks valid and not.
class CutRandomFiles : public testing::TestWithParam<int> {};

TEST_P(CutRandomFiles, EveryCut) {
  const int version = GetParam();
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t seed = 26000 + 100 * static_cast<uint32_t>(version) + k;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    check_every_cut(kvtest::random_measurement(seed, version).bytes, "-p");
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, CutRandomFiles, testing::Range(0, 5));

// The expected text itself, on the kinds of field that write before they read.
TEST(CutListing, WhatEachKindOfFieldHadWritten) {
  const std::string whole =
      "Offset Field-Name           Contents          --> Interpretation\n"
      "\n"
      "000010     L1               01 02 03 04 05 06 --> A\n"
      "000016     ch 95-80         b0000000000000001\n"
      "000018     stamp_prefix     01 02 03 \n"
      "00001b     trw_line_order   00 01 00 02 00 03 --> a\n"
      "                            00 04 00 05 00 06 --> b\n"
      "000027                      00 07             --> c\n";
  const std::string top = "Offset Field-Name           Contents          --> Interpretation\n\n";
  struct Case {
    uint32_t cut;
    std::string tail;
  } cases[] = {
      {0x10, "000010     L1               "},
      {0x15, "000010     L1               "},
      {0x17, "000010     L1               01 02 03 04 05 06 --> A\n000016     ch 95-80         b"},
      {0x19, std::string("000010     L1               01 02 03 04 05 06 --> A\n000016     ch 95-80         "
                         "b0000000000000001\n000018     stamp_prefix     01 ")},
      {0x22,
       std::string("000010     L1               01 02 03 04 05 06 --> A\n000016     ch 95-80         "
                   "b0000000000000001\n000018     stamp_prefix     01 02 03 \n00001b     trw_line_order  "
                   " 00 01 00 02 00 03 --> a\n                            ")},
      {0x27,
       std::string("000010     L1               01 02 03 04 05 06 --> A\n000016     ch 95-80         "
                   "b0000000000000001\n000018     stamp_prefix     01 02 03 \n00001b     trw_line_order  "
                   " 00 01 00 02 00 03 --> a\n                            00 04 00 05 00 06 --> b\n000027"
                   "     ")},
  };
  const std::vector<Line> lines = lines_of(whole);
  for (const Case& c : cases) EXPECT_EQ(cut_listing(whole, lines, c.cut), top + c.tail) << c.cut;
}

}  // namespace

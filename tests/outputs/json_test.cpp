// The JSON tree (-fj): for every example and for random files of every version, the document parses and
// agrees node for node with mfprint's listing of the same file (names, offsets, depths, texts, and the
// entries of the sample and status lines), and each node's bytes are the file's bytes at its offset.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/outputs/conversion.h"
#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"
#include "tests/support/random_measurement.h"

namespace {

using mfconvtest::Json;

// A listing line that carries a name, with the lines after it up to the next one.
struct ListedField {
  uint32_t offset = 0;
  int depth = 0;
  std::string first_line;
  std::string text;
  bool has_text = false;
  std::vector<uint32_t> entries;  // the binary digits of a sample or status line, as numbers
  std::string hex;                // the contents when they are bytes in hexadecimal (dumps too)
  bool hex_only = true;
};

// The interpretation that one listing line shows: what stands after the "--> " marker; on a line that
// only continues an interpretation, what stands from column 50 on; the empty marker of a section title at
// column 46. Trailing blanks are dropped. Returns false when the line shows no interpretation. (The test
// reads the listing to check the JSON against it; mfconv itself never reads listing text.)
bool interpretation_of(std::string_view line, std::string& text) {
  constexpr std::string_view kMarker = "--> ";
  constexpr size_t contents = 28, interp = 46, wrap = 50;
  const auto blank = [](std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; };
  std::string_view found;
  if (size_t at = line.size() > contents ? line.find(kMarker, contents) : std::string_view::npos;
      at != std::string_view::npos) {
    found = line.substr(at + kMarker.size());
  } else if (line.size() > wrap && blank(line.substr(0, wrap))) {
    found = line.substr(wrap);
  } else if (line.size() > interp && blank(line.substr(contents, interp - contents)) && line[interp] != ' ') {
    found = line.substr(interp);  // a section title's empty marker
  } else {
    return false;
  }
  size_t end = found.find_last_not_of(' ');
  text.assign(found.substr(0, end == std::string_view::npos ? 0 : end + 1));
  return true;
}

// The contents of a line, from column 28 up to the interpretation's marker, as hexadecimal bytes without
// blanks; false when they are anything else (binary digits, words of the display).
bool hex_contents(const std::string& line, std::string& hex) {
  if (line.size() <= 28 || line[28] == ' ') return true;  // no contents, or a wrapped interpretation
  std::string contents = line.substr(28, line.find("--> ", 28) - 28);
  std::istringstream words(contents);
  for (std::string w; words >> w;) {
    if (w.size() != 2 || w.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    hex += w;
  }
  return true;
}

std::vector<ListedField> listed_fields(const std::string& listing) {
  std::vector<ListedField> fields;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] != ' ') {
      ListedField f;
      f.offset = static_cast<uint32_t>(std::stoul(line.substr(0, line.find(' ')), nullptr, 16));
      size_t name_at = line.find_first_not_of(' ', line.find(' '));
      // A field of an empty name shows nothing before its contents: its depth is not in the line.
      f.depth = name_at >= 28 ? -1 : (static_cast<int>(name_at) - 7) / 2;
      f.first_line = line;
      fields.push_back(f);
    }
    if (fields.empty()) continue;
    ListedField& last = fields.back();
    if (last.hex_only) last.hex_only = hex_contents(line, last.hex);
    std::string text;
    if (interpretation_of(line, text)) {
      ListedField& f = fields.back();
      if (f.has_text) f.text += '\n';
      f.text += text;
      f.has_text = true;
    }
  }
  // The entries of the sample and status lines: groups of binary digits from the contents column.
  for (ListedField& f : fields) {
    if (f.depth < 0) continue;
    size_t name_at = 7 + 2 * static_cast<size_t>(f.depth);
    std::string name = f.first_line.substr(name_at, f.first_line.find(' ', name_at) - name_at);
    if (!name.starts_with("sample_") && !name.starts_with("status_")) continue;
    for (size_t at = 28; at < f.first_line.size();) {
      size_t digits_end = f.first_line.find(' ', at);
      if (digits_end == std::string::npos) digits_end = f.first_line.size();
      if (digits_end > at)
        f.entries.push_back(
            static_cast<uint32_t>(std::stoul(f.first_line.substr(at, digits_end - at), nullptr, 2)));
      at = f.first_line.find_first_not_of(' ', digits_end);
      if (at == std::string::npos) break;
    }
  }
  return fields;
}

struct Node {
  const Json* json;
  int depth;
};

void preorder(const Json& list, int depth, std::vector<Node>& nodes) {
  for (const Json& node : list.items) {
    nodes.push_back({&node, depth});
    if (const Json* fields = node.get("fields")) preorder(*fields, depth + 1, nodes);
  }
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The document of the file agrees with the listing, field for field.
void expect_agreement(const std::string& file, const std::string& input_name = "<stdin>") {
  kvtest::RunResult listing = kvtest::list(file, {"-p"});
  ASSERT_EQ(listing.status, 0) << kvtest::messages(listing.err);
  kvtest::RunResult r = mfconvtest::convert(file, {"-fj"});
  ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
  EXPECT_EQ(kvtest::messages(r.err), "");
  Json doc;
  ASSERT_TRUE(mfconvtest::JsonReader(r.out).read(doc)) << "not JSON";
  ASSERT_EQ(doc.type, Json::kObject);
  ASSERT_NE(doc.get("input"), nullptr);
  EXPECT_EQ(doc.get("input")->string, input_name);
  ASSERT_NE(doc.get("version"), nullptr);
  EXPECT_EQ(doc.get("version")->number, static_cast<unsigned char>(file[5]));
  ASSERT_NE(doc.get("fields"), nullptr);

  std::vector<Node> nodes;
  preorder(*doc.get("fields"), 0, nodes);
  std::vector<ListedField> fields = listed_fields(kvtest::body(listing.out));
  ASSERT_EQ(nodes.size(), fields.size());
  uint32_t covered = 0;  // the nodes' bytes follow each other through the file
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Json& node = *nodes[i].json;
    const ListedField& f = fields[i];
    SCOPED_TRACE(testing::Message() << "line " << i << ": " << f.first_line);
    const Json* name = node.get("name");
    const Json* offset = node.get("offset");
    const Json* bytes = node.get("bytes");
    const Json* text = node.get("text");
    ASSERT_TRUE(name && offset && bytes && text);
    if (f.depth >= 0) {
      EXPECT_EQ(nodes[i].depth, f.depth);
    } else {
      EXPECT_EQ(name->string, "");
    }
    EXPECT_EQ(offset->number, f.offset);
    std::string start = kvtest::line_start({f.offset, nodes[i].depth, name->string});
    EXPECT_TRUE(f.first_line.starts_with(start) && (f.first_line.size() == start.size() ||
                                                    f.first_line[start.size()] == ' ' || start.size() >= 28));
    EXPECT_EQ(text->type == Json::kString, f.has_text);
    if (f.has_text) {
      EXPECT_EQ(text->string, f.text);
    }
    // Bytes: the file's own, at the node's offset, read after those of the nodes before.
    size_t length = bytes->string.size() / 2;
    ASSERT_LE(f.offset + length, file.size());
    EXPECT_EQ(bytes->string, hex(file.substr(f.offset, length)));
    // Bytes shown in hexadecimal are the node's bytes, no more (the bytes that are skipped are no field's).
    if (f.hex_only) {
      EXPECT_EQ(bytes->string, f.hex);
    }
    EXPECT_GE(f.offset, covered);
    covered = f.offset + static_cast<uint32_t>(length);
    const Json* values = node.get("values");
    std::vector<uint32_t> numbers;
    if (values != nullptr) {
      for (const Json& v : values->items) numbers.push_back(static_cast<uint32_t>(v.number));
    }
    EXPECT_EQ(numbers, f.entries);
  }
}

TEST(Json, AgreesWithTheListingOfEveryExample) {
  for (const std::string& name : mfconvtest::example_names()) {
    SCOPED_TRACE(name);
    expect_agreement(mfconvtest::example(name));
  }
}

TEST(Json, AgreesWithTheListingOfRandomFiles) {
  for (int version = 0; version <= 4; ++version) {
    for (uint32_t k = 0; k < 8; ++k) {
      uint32_t seed = 7000 + 100 * static_cast<uint32_t>(version) + k;
      SCOPED_TRACE(testing::Message() << "version " << version << ", seed " << seed);
      expect_agreement(kvtest::random_measurement(seed, version).bytes);
    }
  }
}

// The document of every example, written by the built program, passes python's JSON tool; so do the
// documents of random files, whose strings hold every byte value.
TEST(Json, ParsesWithPythonsJsonTool) {
  const std::string bin = kvtest::bin_dir();
  for (const std::string& name : mfconvtest::example_names()) {
    std::string out = kvtest::temp_path(name + ".json");
    ASSERT_EQ(mfconvtest::shell(bin + "/mfconv -fj examples/" + name + " " + out), 0) << name;
    std::string pretty;
    EXPECT_EQ(mfconvtest::shell("python3 -m json.tool " + out, &pretty), 0) << name;
    EXPECT_NE(pretty.find("\"name\": \"NEW MEASUREMENT\""), std::string::npos) << name;
    std::remove(out.c_str());
  }
  std::vector<std::string> paths;
  std::string list;
  for (int version = 0; version <= 4; ++version) {
    std::string path = kvtest::temp_path("random-" + std::to_string(version) + ".json");
    kvtest::RunResult r = mfconvtest::convert(
        kvtest::random_measurement(static_cast<uint32_t>(9000 + version), version).bytes, {"-fj"});
    ASSERT_EQ(r.status, 0);
    kvtest::write_file(path, r.out);
    paths.push_back(path);
    list += " " + path;
  }
  EXPECT_EQ(
      mfconvtest::shell(
          "python3 -c 'import json, sys\nfor f in sys.argv[1:]: json.load(open(f, encoding=\"utf-8\"))'" +
          list),
      0);
  for (const std::string& p : paths) std::remove(p.c_str());
}

// The first node of that name in preorder, or null.
const Json* find_node(const Json& list, const std::string& name) {
  for (const Json& node : list.items) {
    if (const Json* n = node.get("name"); n != nullptr && n->string == name) return &node;
    if (const Json* fields = node.get("fields")) {
      if (const Json* found = find_node(*fields, name)) return found;
    }
  }
  return nullptr;
}

// The node of a path of names, each one a field of the one before.
const Json* node_at(const Json& document, const std::vector<std::string>& path) {
  const Json* at = &document;
  for (const std::string& name : path) {
    const Json* fields = at->get("fields");
    if (fields == nullptr) return nullptr;
    at = nullptr;
    for (const Json& node : fields->items) {
      if (node.get("name")->string == name) at = &node;
    }
    if (at == nullptr) return nullptr;
  }
  return at;
}

std::vector<long long> numbers_of(const Json* array) {
  std::vector<long long> numbers;
  if (array == nullptr) return numbers;
  for (const Json& item : array->items) numbers.push_back(item.number);
  return numbers;
}

Json document_of(const std::string& file) {
  kvtest::RunResult r = mfconvtest::convert(file, {"-fj"});
  EXPECT_EQ(r.status, 0) << kvtest::messages(r.err);
  Json doc;
  EXPECT_TRUE(mfconvtest::JsonReader(r.out).read(doc));
  return doc;
}

// Each field's value in its type: numbers (signed where the field is), codes as their number, strings
// without quote marks, dates in ISO 8601, times in nanoseconds, channel words with their channels.
TEST(JsonValues, EachFieldInItsType) {
  const Json doc = document_of(mfconvtest::example("kv6045-capture.mf"));
  struct Case {
    std::vector<std::string> path;
    Json::Type type;
    long long number;
    std::string string;
  };
  const Case cases[] = {
      {{"FILE_HEADER", "version_number"}, Json::kNumber, 4, ""},
      {{"FILE_HEADER", "hw_configuration"}, Json::kNumber, 0x29, ""},
      {{"FILE_HEADER", "offset_new_meas"}, Json::kNumber, 0x1c, ""},
      {{"FILE_HEADER", "production_time"}, Json::kString, 0, "1993-03-12T14:30:00"},
      {{"NEW MEASUREMENT", "header", "date_time"}, Json::kString, 0, "2001-05-18T21:35:28"},
      {{"NEW MEASUREMENT", "pod1_acq_block", "#_state_entries"}, Json::kNumber, 5, ""},
      {{"NEW MEASUREMENT", "pod1_acq_block", "state_channels"}, Json::kNumber, 0xffff, ""},
      {{"NEW MEASUREMENT", "anal1_acq_block", "state_acq_status", "stamp_table", "stamp_1"},
       Json::kNumber,
       -800,
       ""},
      {{"NEW MEASUREMENT", "anal1_acq_block", "state_acq_status", "stamp_table", "stamp_5"},
       Json::kNumber,
       1205,
       ""},
      {{"SETTINGS", "analyzer_1", "name"}, Json::kString, 0, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& n : c.path) shown += "/" + n;
    const Json* node = node_at(doc, c.path);
    ASSERT_NE(node, nullptr) << shown;
    const Json* value = node->get("value");
    ASSERT_NE(value, nullptr) << shown;
    EXPECT_EQ(value->type, c.type) << shown;
    if (c.type == Json::kNumber) {
      EXPECT_EQ(value->number, c.number) << shown;
    } else if (!c.string.empty()) {
      EXPECT_EQ(value->string, c.string) << shown;
    }
  }
  // A label's name is its text without the quote marks; its channels are numbers.
  const Json* label = node_at(doc, {"SETTINGS", "analyzer_1", "label_1", "name"});
  ASSERT_NE(label, nullptr);
  EXPECT_EQ("\"" + label->get("value")->string + "\"", label->get("text")->string);
  const Json* channels = node_at(doc, {"NEW MEASUREMENT", "pod1_acq_block", "state_channels"});
  ASSERT_NE(channels, nullptr);
  std::vector<long long> expected;
  for (long long bit = 15; bit >= 0; --bit) {
    if (channels->get("value")->number & (1LL << bit)) expected.push_back(bit);
  }
  EXPECT_EQ(numbers_of(channels->get("channels")), expected);
}

// A table heading holds all its values in one array, in file order: the entries of its lines, or the
// values of its stamps.
TEST(JsonValues, TableHeadingsHoldTheirEntries) {
  for (const std::string& name : mfconvtest::example_names()) {
    SCOPED_TRACE(name);
    const Json doc = document_of(mfconvtest::example(name));
    std::vector<Node> nodes;
    preorder(*doc.get("fields"), 0, nodes);
    int tables = 0;
    for (const Node& n : nodes) {
      const std::string& node_name = n.json->get("name")->string;
      const Json* entries = n.json->get("entries");
      const bool table =
          node_name.ends_with("_data") || node_name == "status_table" || node_name == "stamp_table";
      ASSERT_EQ(entries != nullptr, table) << node_name;
      if (!table) continue;
      ++tables;
      std::vector<long long> parts;
      for (const Json& line : n.json->get("fields") ? n.json->get("fields")->items : std::vector<Json>{}) {
        if (node_name == "stamp_table") {
          parts.push_back(line.get("value")->number);
        } else {
          for (long long v : numbers_of(line.get("values"))) parts.push_back(v);
        }
      }
      EXPECT_EQ(numbers_of(entries), parts) << node_name << " at " << n.json->get("offset")->number;
    }
    EXPECT_GT(tables, 0);
  }
}

// The document of every example and of random files of every version follows docs/mfconv-json.schema.json,
// checked by the jsonschema module of Debian's python3.
TEST(JsonValues, FollowsTheSchema) {
  std::vector<std::string> paths;
  std::string list;
  const auto keep = [&](const std::string& bytes, const std::string& name) {
    kvtest::RunResult r = mfconvtest::convert(bytes, {"-fj"});
    ASSERT_EQ(r.status, 0) << name;
    const std::string path = kvtest::temp_path("schema-" + name + ".json");
    kvtest::write_file(path, r.out);
    paths.push_back(path);
    list += " " + path;
  };
  for (const std::string& name : mfconvtest::example_names()) keep(mfconvtest::example(name), name);
  for (int version = 0; version <= 4; ++version) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t seed = 7500 + 100 * static_cast<uint32_t>(version) + k;
      keep(kvtest::random_measurement(seed, version).bytes, std::to_string(seed));
    }
  }
  std::string report;
  EXPECT_EQ(mfconvtest::shell("/usr/bin/python3 " + kvtest::source_path("tests/outputs/validate_json.py") +
                                  " " + kvtest::source_path("docs/mfconv-json.schema.json") + list + " 2>&1",
                              &report),
            0)
      << report;
  for (const std::string& p : paths) std::remove(p.c_str());
}

// File bytes are 8-bit: in the JSON each byte from 0x80 up is its Latin-1 character, control characters
// are escaped, and the input's name (UTF-8 here) stays as it is.
TEST(Json, StringsAreUtf8OfTheirLatin1Bytes) {
  std::string out;
  kvfile::append_json_string(out, std::string("A\xe9\"\\\n\x01\x7f\xff", 8));
  EXPECT_EQ(out, "\"A\xc3\xa9\\\"\\\\\\n\\u0001\x7f\xc3\xbf\"");

  std::string path = kvtest::temp_path("caf\xc3\xa9.mf");
  kvtest::write_file(path, mfconvtest::example("kv6045.mf"));
  kvtest::RunResult r = mfconvtest::convert("", {"-fj", path});
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"input\": \"" + path + "\""), std::string::npos);
}

// What one listing line shows as its interpretation.
TEST(Json, InterpretationOfALine) {
  struct Case {
    const char* line;
    bool has;
    const char* text;
  };
  const Case kCases[] = {
      // after the marker, trailing blanks dropped
      {"000004   version_number   00 04             --> 4", true, "4"},
      {"000010     trigger_words  00                --> W1 W3   ", true, "W1 W3"},
      // contents reaching column 46 push the marker one blank past them
      {"000010     stamp_1        81 02 03 04 05 06 07 --> +1 ms", true, "+1 ms"},
      // a continuation line of a wrapped list: from column 50
      {"                                                  4,3,2,1,0", true, "4,3,2,1,0"},
      {"                                                  !ANAL_SEQ_CHECK", true, "!ANAL_SEQ_CHECK"},
      // the channel numbers of a label: each line with its own marker
      {"                                              --> 5, 6", true, "5, 6"},
      // the empty sections: a word at column 46 of the title, or the marker at the contents column
      {"00001c NEW MEASUREMENT                        Empty", true, "Empty"},
      {"00001c SETTINGS             --> Empty", true, "Empty"},
      // lines without an interpretation
      {"000028       sample_1       0001001000110100 1010101111001101 0000000000000001 ", false, ""},
      {"000123       status_1       00010010         00000001         11111111", false, ""},
      {"000050     stamp_prefix     01 02 03 04 05 06 07 08 ", false, ""},
      {"                            00", false, ""},
      {"000000 FILE_HEADER", false, ""},
      {"", false, ""},
  };
  for (const Case& c : kCases) {
    std::string text;
    EXPECT_EQ(interpretation_of(c.line, text), c.has) << c.line;
    if (c.has) {
      EXPECT_EQ(text, c.text) << c.line;
    }
  }
}

// A file whose document is several times the output's buffer, most of it the lines of long tables: both
// measurements of a version-1 file with 500 samples of each kind on each of the six pods. The document is
// whole, and each table holds its samples as its entries and in its lines.
TEST(JsonValues, ADocumentOfManyBuffersHoldsEveryEntry) {
  constexpr int kSamples = 500;
  const auto sample = [](int m, int pod, int kind, int i) {
    return static_cast<unsigned>((((m * 6 + pod) * 3 + kind) * kSamples + i) * 40503 % 65536);
  };
  kvtest::MeasurementBuilder b;
  b.header({.version = 1});
  for (int m = 0; m < 2; ++m) {
    m == 0 ? b.place_new_meas() : b.place_ref_meas();
    b.byte(0x2d).u32(0x3de80fe0);
    for (int pod = 0; pod < 6; ++pod) {
      b.byte(static_cast<unsigned>(pod % 2)).word(0xffff);
      for (int kind = 0; kind < 3; ++kind) {
        b.word(kSamples);
        for (int i = 0; i < kSamples; ++i) b.word(sample(m, pod, kind, i));
      }
    }
    b.byte(4).byte(4);  // both analyzers OFF
  }
  kvtest::RunResult r = mfconvtest::convert(b.bytes(), {"-fj"});
  ASSERT_EQ(r.status, 0) << kvtest::messages(r.err);
  ASSERT_GT(r.out.size(), 3 * kvfile::Sink::kCapacity);
  Json doc;
  ASSERT_TRUE(mfconvtest::JsonReader(r.out).read(doc)) << "not JSON";
  int tables = 0;
  for (int m = 0; m < 2; ++m) {
    for (int pod = 0; pod < 6; ++pod) {
      for (int kind = 0; kind < 3; ++kind) {
        const std::string table = std::string(kvfile::kKindNames[kind]) + "_data";
        SCOPED_TRACE(testing::Message() << "measurement " << m << ", pod " << pod + 1 << ", " << table);
        const Json* node = node_at(doc, {m == 0 ? "NEW MEASUREMENT" : "REF MEASUREMENT",
                                         "pod" + std::to_string(pod + 1) + "_acq_block", table});
        ASSERT_NE(node, nullptr);
        std::vector<long long> expected;
        for (int i = 0; i < kSamples; ++i) expected.push_back(sample(m, pod, kind, i));
        EXPECT_EQ(numbers_of(node->get("entries")), expected);
        std::vector<long long> lines;
        ASSERT_NE(node->get("fields"), nullptr);
        for (const Json& line : node->get("fields")->items) {
          for (long long v : numbers_of(line.get("values"))) lines.push_back(v);
        }
        EXPECT_EQ(lines, expected);
        ++tables;
      }
    }
  }
  EXPECT_EQ(tables, 36);
}

}  // namespace

// An example of the decoder's typed reports: lists the fields of a measurement file that have one of the
// names given, wherever they stand in the file, one line each with four columns divided by tabs: the
// field's offset (six hexadecimal digits, as the listing of mfprint has it), its name, its value in its
// type, and its interpretation, the statements divided by "; ".
//
//   $ fields kv6045.mf version_number production_time
//   000004  version_number   4                    4
//   000016  production_time  1993-03-12T14:30:00  March 12, 1993 14:30:00
//
// Build against the installed library:
//   c++ -std=c++20 fields.cpp $(pkg-config --cflags --libs kvfile) -o fields
// Usage: fields file name...
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "kvfile/error.h"
#include "kvfile/measurement/decoder.h"

namespace {

// A field's value as text, by its type.
std::string value_text(const kvfile::Value& value) {
  using kvfile::ValueType;
  std::string text;
  switch (value.type) {
    case ValueType::kNone:
      return "-";
    case ValueType::kUnsigned:
    case ValueType::kSigned:
      return std::to_string(value.number);
    case ValueType::kCode:  // a code of a table, and its name there
      return std::to_string(value.number) + " " + std::string(value.text);
    case ValueType::kString:
      return std::string(value.text);
    case ValueType::kTime:
    case ValueType::kRelativeTime:
      return kvfile::nanoseconds(value.time, value.type == ValueType::kRelativeTime) + " ns";
    case ValueType::kDate:
      return kvfile::iso_date(static_cast<uint32_t>(value.number));
    case ValueType::kChannelWord:
      for (int channel : kvfile::channels_of(value))
        text += (text.empty() ? "" : ",") + std::to_string(channel);
      return text.empty() ? "none" : text;
    case ValueType::kNumbers:
      for (int32_t number : value.numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
      return text;
  }
  return text;
}

class ChosenFields : public kvfile::Consumer {
 public:
  explicit ChosenFields(std::set<std::string> names) : names_(std::move(names)) {}
  void section(kvfile::Section, std::string_view, uint32_t, bool) override {}
  void heading(const kvfile::Heading&) override {}
  void entries(const kvfile::Entries&) override {}
  void field(const kvfile::Field& field) override {
    if (names_.count(std::string(field.name)) == 0) return;
    // The statements of the interpretation, one after the other.
    std::string interp;
    for (const kvfile::Statement& statement : field.statements) {
      if (!interp.empty()) interp += "; ";
      interp += statement.text;
    }
    while (!interp.empty() && interp.back() == ' ') interp.pop_back();
    std::printf("%06x\t%.*s\t%s\t%s\n", static_cast<unsigned>(field.offset),
                static_cast<int>(field.name.size()), field.name.data(), value_text(field.value).c_str(),
                interp.c_str());
  }

 private:
  std::set<std::string> names_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: fields file name...\n");
    return 2;
  }
  const std::string name = argv[1];
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s : Cannot open\n", name.c_str());
    return 1;
  }
  ChosenFields fields(std::set<std::string>(argv + 2, argv + argc));
  try {
    kvfile::decode(*in.rdbuf(), name, kvfile::kAllSections, fields);
  } catch (const kvfile::Error& e) {  // a file cut short or not a measurement file
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  return 0;
}

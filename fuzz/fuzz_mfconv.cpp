// mfconv on a whole measurement file, in each of its formats. Whatever the bytes, a run ends with a complete
// document and status 0, or with its message, status 1 and nothing at all on the output.
//
// The input's size chooses the run: the JSON of the whole file, the VCD of one measurement's samples of one
// kind (or of both measurements), with and without the labels and a sample period, the session file, the
// CSV, the summary or the difference report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "programs/mfconv/mfconv.h"

namespace {

// The JSON as far as its frame goes: every string closed, every byte of it valid UTF-8 of one or two
// bytes, the brackets balanced outside the strings, the document ending with the top object.
bool whole_json(const std::string& doc) {
  if (!doc.starts_with("{\"input\": ") || !doc.ends_with("]}\n")) return false;
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < doc.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(doc[i]);
    if (c >= 0x80) {
      if ((c & 0xE0) != 0xC0 || i + 1 >= doc.size() ||
          (static_cast<unsigned char>(doc[i + 1]) & 0xC0) != 0x80)
        return false;
      ++i;
    } else if (in_string) {
      if (c < 0x20) return false;
      if (c == '\\') ++i;
      if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0 && !in_string;
}

// The VCD: its definitions closed, then value changes, the last line the time that ends the dump.
bool whole_vcd(const std::string& doc) {
  size_t definitions = doc.find("$enddefinitions $end\n");
  if (!doc.starts_with("$date\n") || definitions == std::string::npos || !doc.ends_with("\n")) return false;
  if (doc.find("$comment", definitions) != std::string::npos) return false;  // no comment among the values
  size_t last = doc.rfind('\n', doc.size() - 2);
  return last != std::string::npos && doc[last + 1] == '#';
}

// The other formats: the session file a ZIP archive to its end record, the CSV its header row and whole
// lines, the summary and the difference report whole lines.
bool whole(const std::string& format, const std::string& doc) {
  if (format == "-fj") return whole_json(doc);
  if (format == "-fs") {
    return doc.starts_with(std::string("PK\x03\x04", 4)) && doc.size() >= 22 &&
           doc.compare(doc.size() - 22, 4, std::string("PK\x05\x06", 4)) == 0;
  }
  if (format == "-fc") return doc.starts_with("sample") && doc.ends_with("\r\n");
  if (format == "-fi") return doc.starts_with("File version ") && doc.ends_with("\n");
  if (format == "-fd") return !doc.empty() && doc.ends_with("\n");
  return whole_vcd(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<std::string>> kRuns = {{"-fj"},
                                                              {"-fj"},
                                                              {"-fv"},
                                                              {"-fv", "-l"},
                                                              {"-mr", "-ks", "-l"},
                                                              {"-kg", "-t10us"},
                                                              {"-ks", "-l", "-t1s"},
                                                              {"-mb", "-l"},
                                                              {"-fs", "-l", "-t10ns"},
                                                              {"-fc", "-l", "-t1us"},
                                                              {"-fc", "-mr"},
                                                              {"-fi"},
                                                              {"-fd"}};
  const std::vector<std::string>& options = kRuns[size % kRuns.size()];
  std::vector<std::string> args{"mfconv"};
  args.insert(args.end(), options.begin(), options.end());
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size),
                        std::ios::in | std::ios::binary);
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream err;
  const int status = mfconv::run(args, in, out, err);
  const std::string doc = out.str();
  if (status == 0) {
    if (!whole(options[0], doc)) std::abort();
  } else if (status == 1) {
    if (!doc.empty()) std::abort();  // a failure writes nothing
    if (err.str().find(" : ") == std::string::npos &&
        err.str().find("Unexpected I/O error") == std::string::npos)
      std::abort();  // and always says why
  } else {
    std::abort();
  }
  return 0;
}

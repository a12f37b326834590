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
#include <string_view>
#include <vector>

#include "programs/mfconv/mfconv.h"

namespace {

// The JSON as far as its frame goes: every string closed and its escapes those of JSON, every byte of it
// valid UTF-8 of one or two bytes, the brackets balanced outside the strings. The check reads every byte
// the program wrote, so it stays out of the sanitizers and of the coverage that steers the fuzzer: its
// time is the program's again, and the corpus keeps no input for the sake of the check's own branches.
__attribute__((no_sanitize("address", "undefined", "coverage"))) bool json_frame(const unsigned char* p,
                                                                                 const unsigned char* end) {
  int depth = 0;
  bool in_string = false;
  while (p < end) {
    const unsigned char c = *p++;
    if (c >= 0x80) {
      if ((c & 0xE0) != 0xC0 || p == end || (*p & 0xC0) != 0x80) return false;
      ++p;
    } else if (in_string) {
      if (c < 0x20) return false;
      if (c == '"') {
        in_string = false;
      } else if (c == '\\') {
        if (p == end) return false;
        switch (*p++) {
          case '"':
          case '\\':
          case '/':
          case 'b':
          case 'f':
          case 'n':
          case 'r':
          case 't':
            break;
          case 'u':
            for (int k = 0; k < 4; ++k, ++p) {
              if (p == end ||
                  !((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')))
                return false;
            }
            break;
          default:
            return false;
        }
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth < 0) {
      return false;
    }
  }
  return depth == 0 && !in_string;
}

// The JSON document: the top object, whole.
bool whole_json(std::string_view doc) {
  if (!doc.starts_with("{\"input\": ") || !doc.ends_with("]}\n")) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(doc.data());
  return json_frame(bytes, bytes + doc.size());
}

// The VCD: its definitions closed, then value changes, the last line the time that ends the dump.
bool whole_vcd(std::string_view doc) {
  size_t definitions = doc.find("$enddefinitions $end\n");
  if (!doc.starts_with("$date\n") || definitions == std::string_view::npos || !doc.ends_with("\n"))
    return false;
  // No comment among the values.
  if (doc.find("$comment", definitions) != std::string_view::npos) return false;
  size_t last = doc.rfind('\n', doc.size() - 2);
  return last != std::string_view::npos && doc[last + 1] == '#';
}

// The other formats: the session file a ZIP archive to its end record, the CSV its header row and whole
// lines, the summary and the difference report whole lines.
bool whole(const std::string& format, std::string_view doc) {
  if (format == "-fj") return whole_json(doc);
  if (format == "-fs") {
    return doc.starts_with(std::string_view("PK\x03\x04", 4)) && doc.size() >= 22 &&
           doc.substr(doc.size() - 22, 4) == std::string_view("PK\x05\x06", 4);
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
  // The document and the messages as the streams hold them, without a copy of either.
  const std::string_view doc = out.view();
  const std::string_view messages = err.view();
  if (status == 0) {
    if (!whole(options[0], doc)) std::abort();
  } else if (status == 1) {
    if (!doc.empty()) std::abort();  // a failure writes nothing
    if (messages.find(" : ") == std::string_view::npos &&
        messages.find("Unexpected I/O error") == std::string_view::npos)
      std::abort();  // and always says why
  } else {
    std::abort();
  }
  return 0;
}

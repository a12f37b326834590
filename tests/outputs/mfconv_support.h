// Helpers of the mfconv tests: the program run in-process, a reader of the JSON it writes, the example
// files, and shell commands for the real clients of its output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"
#include "programs/mfconv/mfconv.h"
#include "tests/support/measurement_builder.h"
#include "tests/support/run.h"

namespace mfconvtest {

// Runs mfconv in-process with the arguments after the program name, the bytes on its standard input.
inline kvtest::RunResult convert(const std::string& bytes, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv{"mfconv"};
  argv.insert(argv.end(), args.begin(), args.end());
  return kvtest::run_program(mfconv::run, argv, bytes);
}

// The example measurement files.
// The document that a writer makes of a capture, as a text; the sink must take all of it.
inline std::string written(kvfile::CaptureWriter write, const kvfile::Capture& capture,
                           const kvfile::Options& options, std::string_view version_line) {
  std::stringbuf text;
  kvfile::Sink sink(&text);
  write(capture, options, version_line, sink);
  EXPECT_TRUE(sink.flush());
  return text.str();
}

inline const std::vector<std::string>& example_names() {
  static const std::vector<std::string> names = {"kv6040-v0.mf",     "kv6040-v1.mf", "kv6045-v2.mf",
                                                 "kv6045-v3.mf",     "kv6045.mf",    "kv6045-capture.mf",
                                                 "kv6045-compare.mf"};
  return names;
}
inline std::string example(const std::string& name) {
  return kvtest::read_file(kvtest::source_path("examples/" + name));
}

// A JSON value as the tests need it: strings decoded to bytes (code points up to 0xFF as one byte each).
struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  long long number = 0;
  std::string string;  // a string decoded, or the digits of a number
  std::vector<Json> items;
  std::vector<std::string> keys;  // an object's members: keys[i] names items[i]

  const Json* get(const std::string& key) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return &items[i];
    }
    return nullptr;
  }
};

// Reads a whole JSON text; false on anything that is not JSON (or code points above 0xFF).
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  bool read(Json& value) {
    if (!parse(value)) return false;
    skip();
    return i_ == s_.size();
  }

 private:
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool literal(const char* word) {
    std::string w(word);
    if (s_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  bool parse_string(std::string& out) {
    if (s_[i_] != '"') return false;
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        char e = s_[i_++];
        switch (e) {
          case 'n':
            out += '\n';
            break;
          case 't':
            out += '\t';
            break;
          case 'r':
            out += '\r';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case '"':
          case '\\':
          case '/':
            out += e;
            break;
          case 'u': {
            if (i_ + 4 > s_.size()) return false;
            unsigned v = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
            i_ += 4;
            if (v > 0xFF) return false;
            out += static_cast<char>(v);
            break;
          }
          default:
            return false;
        }
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else if ((c & 0xE0) == 0xC0 && i_ < s_.size()) {
        unsigned v = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(s_[i_++]) & 0x3Fu);
        if (v > 0xFF || v < 0x80) return false;
        out += static_cast<char>(v);
      } else {
        return false;
      }
    }
    if (i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  bool parse(Json& v) {
    skip();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == 'n') return literal("null");
    if (c == 't' || c == 'f') {
      v.type = Json::kBool;
      return literal(c == 't' ? "true" : "false");
    }
    if (c == '"') {
      v.type = Json::kString;
      return parse_string(v.string);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.type = Json::kNumber;
      // The digits as they stand (a time in nanoseconds may pass 2^63), and the number when it fits.
      size_t end = i_ + 1;
      while (end < s_.size() && s_[end] >= '0' && s_[end] <= '9') ++end;
      v.string = s_.substr(i_, end - i_);
      try {
        v.number = std::stoll(v.string);
      } catch (const std::out_of_range&) {
        v.number = 0;
      }
      i_ = end;
      return true;
    }
    if (c == '[') {
      v.type = Json::kArray;
      ++i_;
      skip();
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
      for (;;) {
        v.items.emplace_back();
        if (!parse(v.items.back())) return false;
        skip();
        if (i_ >= s_.size()) return false;
        if (s_[i_++] == ']') return true;
        if (s_[i_ - 1] != ',') return false;
      }
    }
    if (c == '{') {
      v.type = Json::kObject;
      ++i_;
      skip();
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
      for (;;) {
        skip();
        std::string key;
        if (i_ >= s_.size() || !parse_string(key)) return false;
        skip();
        if (i_ >= s_.size() || s_[i_++] != ':') return false;
        v.keys.push_back(key);
        v.items.emplace_back();
        if (!parse(v.items.back())) return false;
        skip();
        if (i_ >= s_.size()) return false;
        if (s_[i_++] == '}') return true;
        if (s_[i_ - 1] != ',') return false;
      }
    }
    return false;
  }

  const std::string& s_;
  size_t i_ = 0;
};

// Runs a shell command; returns its exit status and what it wrote on its standard output.
inline int shell(const std::string& command, std::string* output = nullptr) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  int status = pclose(pipe.release());
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The samples of one kind that mfprint lists for the chosen measurement: pod (1 to 6) -> sample words.
inline std::map<int, std::vector<unsigned>> listed_samples(const std::string& file, const char* selection,
                                                           const std::string& kind) {
  std::string listing = kvtest::body(kvtest::list(file, {selection}).out);
  std::map<int, std::vector<unsigned>> pods;
  std::istringstream in(listing);
  std::string line;
  int pod = 0;
  bool in_kind = false;
  while (std::getline(in, line)) {
    if (size_t at = line.find("pod");
        at != std::string::npos && line.find("_acq_block") != std::string::npos) {
      pod = line[at + 3] - '0';
      in_kind = false;
    } else if (line.find("_data") != std::string::npos) {
      in_kind = line.find(kind + "_data") != std::string::npos;
    } else if (line.find("_entries") != std::string::npos) {
      in_kind = false;
    } else if (in_kind && line.find("sample_") != std::string::npos) {
      std::istringstream words(line.substr(28));
      for (std::string digits; words >> digits;)
        pods[pod].push_back(static_cast<unsigned>(std::stoul(digits, nullptr, 2)));
    }
  }
  return pods;
}

// What "sigrok-cli -O bits" prints: channel name -> its bits, sample by sample.
inline std::map<std::string, std::string> sigrok_bits(const std::string& bits) {
  std::map<std::string, std::string> read;
  std::istringstream in(bits);
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    if (line.starts_with("libsigrok") || line.starts_with("Acquisition") || line.starts_with("META") ||
        colon == std::string::npos)
      continue;
    std::string digits = line.substr(colon + 1);
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    read[line.substr(0, colon)] += digits;
  }
  return read;
}

// The bits of every channel "chN" of the pods' samples, a pod past its last sample keeping its last value.
inline std::map<std::string, std::string> channel_bits(const std::map<int, std::vector<unsigned>>& pods) {
  size_t samples = 0;
  for (const auto& [pod, words] : pods) samples = std::max(samples, words.size());
  std::map<std::string, std::string> expected;
  for (const auto& [pod, words] : pods) {
    for (int bit = 0; bit < 16; ++bit) {
      std::string& digits = expected["ch" + std::to_string(16 * (pod - 1) + bit)];
      for (size_t i = 0; i < samples; ++i)
        digits += (words[std::min(i, words.size() - 1)] >> bit) & 1 ? '1' : '0';
    }
  }
  return expected;
}

}  // namespace mfconvtest

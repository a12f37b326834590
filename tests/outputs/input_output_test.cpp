// The input and the output of whole runs: a file through a pipe that hands it over in pieces, the input's
// name in the JSON whatever its bytes, and the output file after a write that fails part way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/outputs/mfconv_support.h"
#include "tests/support/hardening.h"

namespace {

// Standard input as a pipe gives it: the bytes in pieces of at most `piece`, each one all that is at hand
// until it has been read.
class PiecesBuf : public std::streambuf {
 public:
  PiecesBuf(const std::string& bytes, size_t piece) : bytes_(bytes), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (at_ >= bytes_.size()) return traits_type::eof();
    char* begin = const_cast<char*>(bytes_.data()) + at_;
    const size_t n = std::min(piece_, bytes_.size() - at_);
    at_ += n;
    setg(begin, begin, begin + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  const std::string& bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// A file that arrives through a pipe in several pieces converts exactly as the same file named on the
// command line: the JSON of the whole file and the waveform with labels, whatever the pieces.
TEST(Input, AFileThroughAPipeInPiecesConvertsAsTheNamedFile) {
  struct Case {
    const char* example;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"kv6045.mf", {"-fj"}},
      {"kv6045-capture.mf", {"-fj"}},
      {"kv6045-capture.mf", {"-fv", "-l", "-t10ns"}},
      {"kv6045-capture.mf", {"-mn", "-ks"}},
  };
  for (const Case& c : cases) {
    const std::string path = kvtest::source_path(std::string("examples/") + c.example);
    const std::string bytes = kvtest::read_file(path);
    std::vector<std::string> named_args = c.args;
    named_args.push_back(path);
    kvtest::RunResult named = mfconvtest::convert("", named_args);
    ASSERT_EQ(named.status, 0) << named.err;
    // The JSON names its input: the named file's name stands where the pipe's is "<stdin>".
    std::string want = named.out;
    for (size_t at; (at = want.find("\"" + path + "\"")) != std::string::npos;)
      want.replace(at + 1, path.size(), "<stdin>");
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{100}, size_t{4096}, bytes.size() - 1}) {
      SCOPED_TRACE(testing::Message()
                   << c.example << " " << testing::PrintToString(c.args) << ", pieces of " << piece);
      PiecesBuf pipe(bytes, piece);
      std::istream in(&pipe);
      std::vector<std::string> args{"mfconv"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const kvtest::RunResult r = kvtest::run_on_stream(mfconv::run, args, in);
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.out.size(), want.size());
      ASSERT_TRUE(r.out == want);
    }
  }
}

// The input's name in the JSON is valid UTF-8 whatever the bytes of the name: a name in UTF-8 stays as it
// is (also where it begins with a character beyond ASCII), any other name has its bytes as the Latin-1
// characters, as the texts of the file have. Python's JSON reader takes every one.
TEST(Json, TheInputsNameIsValidUtf8WhateverItsBytes) {
  struct Case {
    std::string name;
    std::string in_json;  // the name as the JSON's "input" holds it, as UTF-8 bytes
  };
  const std::vector<Case> cases = {
      {"plain.mf", "plain.mf"},
      {"\xc3\xa9t\xc3\xa9.mf", "\xc3\xa9t\xc3\xa9.mf"},    // begins with é
      {"\xe2\x82\xac.mf", "\xe2\x82\xac.mf"},              // begins with €
      {"\xf0\x9f\x93\x88.mf", "\xf0\x9f\x93\x88.mf"},      // a four-byte character
      {"caf\xc3\xa9.mf", "caf\xc3\xa9.mf"},                // ends in é
      {"\xe9t\xe9.mf", "\xc3\xa9t\xc3\xa9.mf"},            // Latin-1 é at the start
      {"\xe9.mf", "\xc3\xa9.mf"},                          // and alone
      {"caf\xe9.mf", "caf\xc3\xa9.mf"},                    // and at the end
      {"\xc0\xaf.mf", "\xc3\x80\xc2\xaf.mf"},              // an overlong form
      {"\xe2\x82.mf", "\xc3\xa2\xc2\x82.mf"},              // a cut character
      {"\xed\xa0\x80.mf", "\xc3\xad\xc2\xa0\xc2\x80.mf"},  // a surrogate
      {"\xc3\xa9\xff.mf", "\xc3\x83\xc2\xa9\xc3\xbf.mf"},  // UTF-8, then no UTF-8
  };
  // The names are relative, so that a name can begin with its first byte: the runs take place in a
  // folder of their own.
  std::string dir = kvtest::temp_path("names-XXXXXX");
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  kvtest::MeasurementBuilder file;
  file.header({.version = 4});
  std::vector<std::string> made;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    kvtest::write_file(cases[i].name, file.bytes());
    const kvtest::RunResult r = mfconvtest::convert("", {"-fj", cases[i].name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"input\": \"" + cases[i].in_json + "\", ")) << r.out.substr(0, 40);
    made.push_back("out-" + std::to_string(i) + ".json");
    kvtest::write_file(made.back(), r.out);
  }
  // Each document read by a strict reader: its bytes decoded as UTF-8, the JSON parsed, the name's
  // characters written back as UTF-8, in hexadecimal.
  const std::string script =
      "import json, sys\n"
      "for path in sys.argv[1:]:\n"
      "    with open(path, 'rb') as f:\n"
      "        print(json.loads(f.read().decode('utf-8'))['input'].encode('utf-8').hex())\n";
  kvtest::write_file("read.py", script);
  std::string command = "/usr/bin/python3 read.py";
  for (const std::string& m : made) command += " " + m;
  command += " > names.txt";
  const int status = std::system(command.c_str());
  std::string expected;
  for (const Case& c : cases) {
    static const char* hex = "0123456789abcdef";
    for (char c_byte : c.in_json) {
      const auto b = static_cast<unsigned char>(c_byte);
      expected += {hex[b >> 4], hex[b & 15]};
    }
    expected += "\n";
  }
  const std::string read = kvtest::read_file("names.txt");
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, expected);
}

// A write that fails part way (the disk full) is "<name> : Write error", status 1: a file that the run
// created does not stay, a file that was there before the run is not removed.
TEST(Output, AFailedWriteRemovesOnlyTheFileTheRunCreated) {
  const std::string out = kvtest::temp_path("cut-short.out");
  constexpr long kRoom = 600;  // bytes a file may take: room for the messages, not for either document
  for (const char* format : {"-fj", "-fv"}) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(format) + (existed ? ", the output there" : ", no output"));
      std::filesystem::remove(out);
      if (existed) kvtest::write_file(out, "precious\n");
      const kvtest::Child child =
          kvtest::run_child("mfconv", {format, kvtest::source_path("examples/kv6045-capture.mf"), out},
                            "/dev/null", "/dev/null", 0, kRoom);
      EXPECT_EQ(child.status, 1) << child.err;
      EXPECT_EQ(kvtest::message_lines(child.err), std::vector<std::string>{out + " : Write error"});
      EXPECT_EQ(std::filesystem::exists(out), existed);
    }
  }
  std::filesystem::remove(out);
}

}  // namespace

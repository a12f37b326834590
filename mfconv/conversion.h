// The parts of mfconv: its options and the outputs made of the decoder's reports of the file (the JSON tree,
// the collector of samples and labels, the VCD written from the collection).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "mfprint/decoder.h"

namespace mfconv {

// ---- Options (options.cpp) ----

enum class Format { kVcd, kJson };

// The sample kinds of a pod block, in the order of the file.
constexpr const char* kKindNames[] = {"timing", "state", "glitch"};

struct Options {
  Format format = Format::kVcd;
  bool reference = false;  // -mr: the reference measurement, else the new one
  int kind = 0;            // index into kKindNames
  bool labels = false;     // -l
  uint64_t period = 1;     // -t: the sample period in `unit`s
  std::string unit;        // "ns", "us", "ms" or "s"; empty without -t
  std::vector<std::string> files;
};

// Thrown for a bad command line: the message (with the argument) and whether the usage line follows.
struct CommandLineError {
  std::string message;
  bool usage;
};

// Options first, then at most two file names; throws CommandLineError.
Options parse_command_line(const std::vector<std::string>& args);

// ---- The way out (sink.cpp) ----

// The document's way out: a buffer that goes out to the stream whenever it fills. Once a write falls short
// nothing more is written.
class Sink {
 public:
  static constexpr size_t kCapacity = size_t{1} << 18;
  static constexpr size_t kMostRoom = size_t{1} << 16;  // the most that room() gives at once

  explicit Sink(std::streambuf* out);
  // The place for n more bytes (n at most kMostRoom); the caller writes them and then calls done() with
  // the end of what it wrote.
  char* room(size_t n) {
    if (kCapacity - length_ < n) send();
    return buffer_.get() + length_;
  }
  void done(const char* end) { length_ = static_cast<size_t>(end - buffer_.get()); }
  void append(std::string_view text);
  // Writes out what the buffer holds; false when any write fell short.
  bool flush();

 private:
  void send();

  std::streambuf* out_;
  std::unique_ptr<char[]> buffer_;
  size_t length_ = 0;
  bool failed_ = false;
};

// ---- JSON (json.cpp) ----

// The JSON tree of the whole file: a node for every heading, in file order, its field's bytes, value and
// interpretation words on it; a node's "fields" are the nodes one level deeper that follow it. The walk's
// reports are kept in a compact log (the table entries as the file's bytes), and the document is written
// from the log once the walk has found the file whole.
class JsonOutput : public mfprint::Consumer {
 public:
  void section(mfprint::Section which, std::string_view title, uint32_t offset, bool empty) override;
  void heading(std::string_view name, int depth, uint32_t offset) override;
  void field(const mfprint::Field& field) override;
  void entries(const mfprint::Entries& entries) override;

  // Room for the log of a file of n bytes.
  void reserve(size_t n) { log_.reserve(n + n / 4); }
  // The document, for the file of that name and version.
  void write(const std::string& input_name, int version, Sink& sink) const;

 private:
  std::string log_;
};

// A text as a JSON string: quoted, escaped, each byte 0x80-0xFF as its Latin-1 character.
void append_json_string(std::string& out, std::string_view text);

// ---- Collector of samples and labels (collector.cpp) ----

struct PodCapture {
  bool assigned = false;
  int count = 0;                  // the "#_%s_entries" of the chosen kind
  std::vector<uint16_t> samples;  // the samples of the chosen kind
};

struct StatusCapture {
  bool present = false;  // trigger_smpnr and #_meas_samples were listed
  int trigger_smpnr = 0;
  int meas_samples = 0;
};

struct AnalyzerCapture {
  std::string mode;                     // the acq_mode's text
  std::array<StatusCapture, 2> status;  // "timing", "state"
};

struct LabelCapture {
  int analyzer = 0;  // 1 or 2
  int number = 0;    // from 1
  std::string name;
  std::vector<int> channels;  // as stored: channel numbers, or the set bits of the pod masks
};

struct Capture {
  std::string date;
  std::array<PodCapture, 6> pods;
  std::array<AnalyzerCapture, 2> analyzers;
  std::vector<LabelCapture> labels;
};

// Collects, from the reports of the walk, the chosen measurement's samples of the chosen kind, its date
// and acquisition modes, and the labels of both analyzers. The fields are found by their place in the tree
// of headings; their values are the decoder's.
class Collector : public mfprint::Consumer {
 public:
  Collector(bool reference, int kind);
  Capture capture;

  void section(mfprint::Section which, std::string_view title, uint32_t offset, bool empty) override;
  void heading(std::string_view name, int depth, uint32_t offset) override;
  void field(const mfprint::Field& field) override;
  void entries(const mfprint::Entries& entries) override;

 private:
  mfprint::Section measurement_;
  int kind_;
  std::vector<std::string> path_;  // the headings down to the current one
  mfprint::Section section_ = mfprint::kHeader;
  int pod_ = -1;  // the pod block, 0 to 5
  int analyzer_ = -1;
};

// ---- VCD (vcd.cpp) ----

// The waveform of the capture: one wire per channel of the pods that hold samples, with -l the labels as
// vectors. `version_line` is the program's banner line.
void write_vcd(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);
// The same as a text.
std::string write_vcd(const Capture& capture, const Options& options, std::string_view version_line);
// Whether the capture holds any sample.
bool has_samples(const Capture& capture);

}  // namespace mfconv

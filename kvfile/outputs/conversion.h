// The parts of mfconv: its options and the outputs made of the decoder's reports of the file (the JSON tree,
// the collector of samples and labels, and the VCD, CSV and summary written from the collection).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/measurement/capture.h"
#include "kvfile/measurement/decoder.h"
#include "kvfile/outputs/interpretation.h"

namespace kvfile {

// ---- Options (options.cpp) ----

struct Options {
  char format = 'v';           // -f<letter>: the letter of a row of formats()
  bool format_chosen = false;  // an -f option chose the format (else the output's name may)
  bool quiet = false;          // -q: no banner
  std::string folder;          // -d<folder>: every file name is an input, each output into the folder
  bool reference = false;      // -mr: the reference measurement, else the new one
  bool both = false;           // -mb: both measurements
  int kind = -1;               // -k: index into kKindNames; -1 for the first kind that the measurement holds
  bool labels = false;         // -l
  uint64_t period = 1;         // -t: the sample period in `unit`s
  std::string unit;            // "ns", "us", "ms" or "s"; empty without -t
  std::vector<std::string> files;
};

// ---- The way out and the way in (sink.cpp) ----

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

// The input of a walk that keeps the bytes it reads, so that a second walk (of the measurement that a
// waveform did not read, for the message that says what the file holds) reads the same bytes again. It
// reads from the source no further than the walk asks: a read error comes where the walk meets it.
class RecordingInput : public std::streambuf {
 public:
  explicit RecordingInput(std::streambuf* source) : source_(source) {}
  // The bytes read so far.
  std::string_view bytes() const { return {recorded_.data(), recorded_.size()}; }
  // Reads again from the first byte: the bytes read so far, then on from the source.
  void rewind() { setg(recorded_.data(), recorded_.data(), recorded_.data() + recorded_.size()); }

 protected:
  int_type underflow() override;

 private:
  std::streambuf* source_;
  std::vector<char> recorded_;
};

// ---- Formats (formats.cpp) ----

// A writer of a document from the capture, `options.kind` chosen; `version_line` is the program's banner
// line.
using CaptureWriter = void (*)(const Capture& capture, const Options& options, std::string_view version_line,
                               Sink& sink);

// A format of the output, one row of the table: its letter, its line of the help, what it reads of the
// file and its writer. The usage line and the help are made from the rows; a new format is its writer's
// file and its row.
struct FormatRow {
  char letter;       // -f<letter>
  const char* help;  // its line of the help, after the option
  bool both;         // reads both measurements, else the chosen one (both with -mb)
  bool settings;     // reads the settings, else only with -l
  bool samples;      // shows samples: the chosen measurement must hold samples of the kind
  bool takes_both;   // takes -mb
  // Writes the document from the capture; null for the JSON, which is made of the walk's reports of the
  // whole file.
  CaptureWriter write;
  // The file name extension (lower case, without the dot) that chooses the format when no -f option does,
  // and that -d gives the outputs; null: none.
  const char* extension = nullptr;
  bool binary = false;  // not written to a terminal
};

// The rows, the default (the VCD) first.
std::span<const FormatRow> formats();
// The row of a letter, or null.
const FormatRow* format_of(char letter);
// The row whose extension the file name ends in (in any letter case), or null.
const FormatRow* format_for_name(std::string_view file_name);

// ---- JSON (json.cpp) ----

// The JSON tree of the whole file: a node for every heading, in file order, its field's bytes, value and
// interpretation words on it; a node's "fields" are the nodes one level deeper that follow it. The walk's
// reports are kept in a compact log (the table entries as the file's bytes), and the document is written
// from the log once the walk has found the file whole.
class JsonOutput : public kvfile::Consumer {
 public:
  void section(kvfile::Section which, std::string_view title, uint32_t offset, bool empty) override;
  void heading(const kvfile::Heading& heading) override;
  void field(const kvfile::Field& field) override;
  void entries(const kvfile::Entries& entries) override;

  // Room for the log of a file of n bytes.
  void reserve(size_t n) { log_.reserve(n + n / 4); }
  // The document, for the file of that name and version.
  void write(const std::string& input_name, int version, Sink& sink) const;

 private:
  // The "text" of the field's interpretation, into text_.
  void text_of(const kvfile::Field& field);

  std::string log_;
  kvfile::InterpLayout layout_;
  std::string text_;
};

// A text as a JSON string: quoted, escaped, each byte 0x80-0xFF as its Latin-1 character.
void append_json_string(std::string& out, std::string_view text);

// ---- Collector of samples and labels (collector.cpp) ----

// Collects, from the typed reports of the walk, the file's version and instrument, of each measurement that the
// walk reads its date, pods (their connection and the samples of all three kinds) and acquisition
// statuses, and the labels of both analyzers when it reads the settings.
class Collector : public kvfile::Consumer {
 public:
  Capture capture;

  void section(kvfile::Section which, std::string_view title, uint32_t offset, bool empty) override;
  void heading(const kvfile::Heading& heading) override;
  void field(const kvfile::Field& field) override;
  void entries(const kvfile::Entries& entries) override;

 private:
  kvfile::Section section_ = kvfile::kHeader;
  int measurement_ = 0;    // 0 new, 1 reference
  int pod_ = -1;           // the pod block, 0 to 5
  int acquisition_ = -1;   // the analyzer's acquisition block, 0 or 1
  int status_ = -1;        // its acquisition status, 0 timing or 1 state
  int kind_ = -1;          // the table of samples being read, 0 to 2
  int analyzer_ = 0;       // the analyzer block of the settings, 1 or 2
  bool in_label_ = false;  // within the last label record
};

// ---- VCD (vcd.cpp) ----

// The waveform of the capture: one wire per channel of the pods that hold samples, with -l the labels as
// vectors. `version_line` is the program's banner line.
void write_vcd(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);

// ---- Session file (session.cpp) ----

// The samples as a sigrok session file: a ZIP archive of the metadata and the samples.
void write_session(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);

// ---- Table of samples (csv.cpp) ----

// The samples as CSV: one row per sample, one column per channel or with -l per label.
void write_csv(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);

// ---- Difference report (difference.cpp) ----

// The new measurement against the reference: per channel the count of samples that differ and the first
// of them.
void write_difference(const Capture& capture, const Options& options, std::string_view version_line,
                      Sink& sink);

// ---- Summary (summary.cpp) ----

// What the file holds, in a few lines of text.
void write_summary(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);

}  // namespace kvfile

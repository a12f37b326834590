// The parts of mfconv: its options, the fields that mfprint's walk over the file lists, and the outputs
// made of them (the JSON tree, the collector of samples and labels, the VCD written from the collection).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "mfconv/capture.h"
#include "mfprint/listing.h"

namespace mfconv {

// ---- Options (options.cpp) ----

struct Options {
  char format = 'v';       // -f<letter>: the letter of a row of formats()
  bool reference = false;  // -mr: the reference measurement, else the new one
  bool both = false;       // -mb: both measurements
  int kind = -1;           // -k: index into kKindNames; -1 for the first kind that the measurement holds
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

// The input of a walk that keeps the bytes it reads, so that a second walk reads the same bytes again. It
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

// The input of a second walk: bytes that stay where they are.
class ReplayInput : public std::streambuf {
 public:
  explicit ReplayInput(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

// An output that takes nothing: the walk that only checks the file.
class NullOutput : public mfprint::Output {
 public:
  void name_line(uint32_t, int, std::string_view) override {}
  void text(std::string_view) override {}
  void field_byte(unsigned) override {}
  void entries_line(uint32_t, int, std::string_view, std::string_view, std::span<const uint32_t>) override {}
  bool takes_entries() const override { return false; }
};

// ---- Formats (formats.cpp) ----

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
  bool binary;       // not text: not written to a terminal
  // Writes the document from the capture, `options.kind` chosen; null for the JSON, which the walk over
  // the whole file writes as it goes. `version_line` is the program's banner line.
  void (*write)(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);
};

// The rows, the default (the VCD) first.
std::span<const FormatRow> formats();
// The row of a letter, or null.
const FormatRow* format_of(char letter);

// ---- Fields of the listing (fields.cpp) ----

// One line of the listing that carries a name, with everything that belongs to it up to the next such
// line.
struct Field {
  std::string name;
  uint32_t offset = 0;
  int depth = 0;
  std::string bytes;  // the bytes the field read
  std::string text;   // the interpretation, its lines joined with '\n'
  bool has_text = false;
  std::vector<uint32_t> values;  // the entries of a line of a three-to-a-line table
};

// Takes the listing writer's lines apart into fields, and hands each field on when it is complete.
class FieldReader : public mfprint::Output {
 public:
  void name_line(uint32_t offset, int depth, std::string_view name) override;
  void text(std::string_view text) override;
  void field_byte(unsigned byte) override;
  void entries_line(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                    std::span<const uint32_t> values) override;
  // After the walk: hands on the last field.
  void finish();

 protected:
  virtual void field(const Field& f) = 0;
  // A line of entries: a field that is whole as it comes (what follows it is the next line's). By default
  // it is handed on like the others.
  virtual void entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                             std::span<const uint32_t> values);

 private:
  void take_line(std::string_view line);

  Field current_;
  bool open_ = false;
  std::string line_;
};

// The interpretation that one listing line shows: what stands after the "--> " marker; on a line that
// only continues an interpretation, what stands from column 50 on; the empty marker of a section title at
// column 46. Trailing blanks are dropped. Returns false when the line shows no interpretation.
bool interpretation_of(std::string_view line, std::string& text);

// ---- JSON (json.cpp) ----

// The JSON tree of the whole file, node by node as the listing's named lines, written to the sink as the
// walk goes. The file's version comes first in the document: a walk before this one has read it.
class JsonOutput : public FieldReader {
 public:
  JsonOutput(const std::string& input_name, int version, Sink& sink);
  // After finish(): the end of the document.
  void end_document();

 protected:
  void field(const Field& f) override;
  void entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                     std::span<const uint32_t> values) override;

 private:
  // A node: `text` null for a line without an interpretation.
  void node(int depth, std::string_view name, uint32_t offset, std::string_view bytes,
            const std::string* text, std::span<const uint32_t> values);
  // Closes the nodes that one at `depth` follows and begins it, up to its name: into room of 64 characters
  // and two for each open node.
  char* begin_node(char* w, int depth);

  Sink& sink_;
  std::vector<std::pair<int, bool>> open_;  // the depth of each open node and whether it has fields
  bool any_ = false;
};

// A text as a JSON string: quoted, escaped, each byte 0x80-0xFF as its Latin-1 character.
void append_json_string(std::string& out, std::string_view text);

// ---- Collector of samples and labels (collector.cpp) ----

// Collects, from the fields of the walk, the file's version and instrument, of each measurement that the
// walk reads its date, pods (their connection and the samples of all three kinds) and acquisition
// statuses, and the labels of both analyzers when it reads the settings.
class Collector : public FieldReader {
 public:
  Capture capture;

 protected:
  void field(const Field& f) override;
  void entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                     std::span<const uint32_t> values) override;

 private:
  std::vector<std::string> path_;
  int section_ = 0;  // 1 in a measurement, 2 in the settings, 3 in the file header
  int measurement_ = 0;
  int pod_ = -1;  // the pod block, 0 to 5
  int analyzer_ = -1;
  int samples_ = -1;  // the kind of the samples that follow, or -1
};

// ---- VCD (vcd.cpp) ----

// The waveform of the capture: one wire per channel of the pods that hold samples, with -l the labels as
// vectors. `version_line` is the program's banner line.
void write_vcd(const Capture& capture, const Options& options, std::string_view version_line, Sink& sink);
// The same as a text.
std::string write_vcd(const Capture& capture, const Options& options, std::string_view version_line);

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

}  // namespace mfconv

// The decoder of a measurement file of the KV6040/KV6045: it reads the file's records in file order, each
// field once, and reports what it reads, typed, to a consumer. The listing of mfprint, the JSON and the
// waveform of mfconv are consumers; a new output is one more.
//
// What a consumer is told, in file order:
//   section   a section's title (depth 0): the file header, a measurement, the settings
//   heading   a name in the tree of the file (a record, a group, or the field whose report follows)
//   field     the field of the last heading: its bytes, its value in its type and what it means in
//             words (statements, some of them lists that a listing breaks into lines its own way)
//   entries   a run of a table listed three to a line (samples, status codes): all its values at once
//   end       the end of a section
// Skipped bytes belong to no field. A heading of which no field report follows is a heading only.
//
// Example: the timing samples of pod 4 are the entries whose headings are
//   "NEW MEASUREMENT" (section) > "pod4_acq_block" (depth 1) > "timing_data" (depth 2).
#pragma once

#include <cstdint>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/error.h"
#include "kvfile/measurement/time_stamp.h"

namespace kvfile {

// The sections of the file; a selection is a set of them.
enum Section : unsigned { kHeader = 1, kNewMeas = 2, kRefMeas = 4, kSettings = 8 };
constexpr unsigned kAllSections = kHeader | kNewMeas | kRefMeas | kSettings;

// What a heading or a field is, for the consumers that look for it (the capture model, a program on the
// library): an id that stays the same whatever the listing calls it, with the number that tells which one
// of its kind it is. Most headings and fields carry none: their place in the tree of headings and their
// typed value say what they are.
enum class Id : uint8_t {
  kNone,
  kVersion,          // the file header's version number
  kInstrument,       // the file header's hardware configuration (a code with the model's name)
  kModel,            // a measurement's hardware configuration (a code with the model's name)
  kDate,             // a measurement's date and time
  kPodBlock,         // a pod block; number: the pod, 1 to 6
  kConnection,       // a pod's connection: 0 analyzer 1, 1 analyzer 2, 2 not assigned
  kSampleCount,      // the count of a pod's samples of a kind; number: 0 timing, 1 state, 2 glitch
  kSamples,          // the table of a pod's samples of a kind; number: the kind
  kAcquisition,      // an analyzer's acquisition block; number: the analyzer, 1 or 2
  kAcqMode,          // its acquisition mode (a code with the mode's name)
  kAcqStatus,        // an acquisition status; number: 0 timing, 1 state
  kStatusTable,      // its table of status codes
  kStampTable,       // its table of time stamps
  kTriggerSample,    // the trigger's sample number
  kMeasuredSamples,  // the count of samples measured
  kAnalyzer,         // an analyzer block of the settings; number: 1 or 2
  kLabel,            // a label record; number: the label, from 1
  kLabelName,        // its name
  kLabelChannels,    // its channels: the channel numbers, or one pod's channel word (number: the pod, 0 to 5)
  kQualChannels,     // the channels of a qualifier on a pod (a channel word; number: the pod, 0 to 5)
  kQualLevels,       // the levels those channels are qualified on, a bit per channel (number: the pod)
  kStampPrefix,      // the bytes of the time stamp prefix of files before version 3, each read alone
  kChannelDelays,    // the delays of a pod's 16 channels, a byte each (number: the pod, 0 to 5)
  kDisaFlags,        // a disassembler's flags: a byte, and a second one when the first is not 0
  kViewChannels,     // a view's channel bits of a pod, a bit per channel (number: the pod, 0 to 5)
  kLineOrder,        // the trigger words of the line order of the trace definition, three to a group
};

// The tables whose headings carry all their entries, as the JSON tree gives them.
constexpr bool is_table(Id id) {
  return id == Id::kSamples || id == Id::kStatusTable || id == Id::kStampTable;
}

struct Tag {
  Id id = Id::kNone;
  int number = 0;
};

// The type of a field's value.
enum class ValueType {
  kNone,          // no value (a field of no bytes)
  kUnsigned,      // `number`: a count, a code (its name is the interpretation), a mask
  kCode,          // `number`: a code of a table, `text` its name in the table
  kSigned,        // `number`, signed as the file's field is
  kString,        // `text`, without its NUL
  kTime,          // `time`: an absolute time value
  kRelativeTime,  // `time`: a time relative to the time origin
  kDate,          // `number`: a date count, twice the seconds since 1 January 1976
  kChannelWord,   // `number`: a mask of 16 channels, bit b standing for channel 16 x `base` + b
  kNumbers,       // `numbers`: a row of numbers (bytes or words of one field)
};

struct Value {
  ValueType type = ValueType::kNone;
  int64_t number = 0;
  int base = 0;
  std::string_view text;
  TimeValue time;
  std::span<const int32_t> numbers;
  bool channels = false;  // kNumbers: the numbers are channel numbers
};

// What a statement of a field's interpretation is: words, or a list of items that a consumer may break
// into lines (the listing breaks each kind of list its own way). The items of a list are joined by ","
// (flags, channels) or ", " (the others); no item holds a comma.
enum class Words : uint8_t {
  kText,            // words
  kFlagNames,       // the names of a flag table's rows, "!" before the name of a bit that is clear
  kChannelList,     // the channel numbers of the field's channel word, the highest first, or "None"
  kClocks,          // the names of the clocks whose bits are set
  kActions,         // the names of the actions whose bits are set
  kChannelNumbers,  // a label's channel numbers
};

struct Statement {
  Words words = Words::kText;
  std::string_view text;  // as the file has it: a string of the file may hold any byte
};

// A name in the tree of the file: a record, a group, or the field whose report follows.
struct Heading {
  std::string_view name;
  int depth = 0;
  uint32_t offset = 0;
  Tag tag;
};

struct Field {
  std::string_view name;  // as its heading
  Tag tag;
  int depth = 0;
  uint32_t offset = 0;  // of the heading, where the field's bytes begin
  std::span<const unsigned char> bytes;
  Value value;
  // What the field means in words: its statements, in order. None: no interpretation.
  std::span<const Statement> statements;
  // A field in which the input ended (Consumer::cut): `bytes` holds what was read of it. When `grouped`,
  // its bytes are read a group at a time (each group meant to be taken whole) and the input ended in the
  // group that begins after the first `group` bytes.
  size_t group = 0;
  bool grouped = false;

  bool has_interp() const { return !statements.empty(); }
};

// A table listed three entries to a line.
enum class Table { kSamples, kStatusCodes };

struct Entries {
  Table table = Table::kSamples;
  std::string_view stem;                 // the lines are named "<stem>_<number of their first entry, from 1>"
  int depth = 0;                         // of the lines: one below the table's heading
  uint32_t offset = 0;                   // of the first entry
  int width = 2;                         // bytes per entry, most significant first
  std::span<const unsigned char> bytes;  // the entries read
  int count = 0;                         // the entries of the table (more than read when the file ends)

  uint32_t value(size_t k) const {
    return width == 1 ? bytes[k] : uint32_t{bytes[2 * k]} << 8 | bytes[2 * k + 1];
  }
  size_t size() const { return bytes.size() / static_cast<size_t>(width); }
};

// What a walk tells. The texts and bytes of a report are the walk's: they are valid during the call only.
class Consumer {
 public:
  virtual ~Consumer() = default;
  // A section's title: `empty` when the file header gives the section no offset (nothing follows then).
  virtual void section(Section which, std::string_view title, uint32_t offset, bool empty) = 0;
  virtual void heading(const Heading& heading) = 0;
  virtual void field(const Field& field) = 0;
  virtual void entries(const Entries& entries) = 0;
  virtual void end_section() {}
  // The field in which the input ended, as far as it had come; nothing follows it.
  virtual void cut(const Field& /*field*/) {}
};

// Walks the file from its first byte: the file header (always read, reported when selected), then each
// selected section in file order. Returns the file version (0 to 4). A file that ends early or is not a
// measurement file ends the walk with a kvfile::Error ("<name> : Premature EOF", "<name> : Bad version
// number", ...; its `end_line` set when the message concerns a field that was reported whole); the
// stream's own exceptions (read errors) go through.
int decode(std::streambuf& in, const std::string& input_name, unsigned selection, Consumer& consumer);

// Helpers for consumers.
// A time value in nanoseconds, in decimal; a relative one as the signed distance from the time origin.
std::string nanoseconds(const TimeValue& value, bool relative);
// A date count as ISO 8601, "1993-03-12T14:30:00".
std::string iso_date(uint32_t count);
// The channel numbers of a channel word, the highest first.
std::vector<int> channels_of(const Value& value);

}  // namespace kvfile

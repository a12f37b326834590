// The walk over a measurement file: the state of one decoding run (the input, the offset, what the file
// header left, the selection, the name stack) and the readers and reporters that the record code calls.
//
// The record code names a field (next, push), reads its bytes (every byte read and not skipped belongs to
// the field of the last name), gives it its type and its meaning in words (says, list, more, flags,
// channel_list), and the walk hands the whole field to the consumer when the next name, run of entries or
// section comes. Names go to the consumer at once. How the words are laid out in lines is the consumer's
// affair.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvfile/error.h"
#include "kvfile/measurement/decoder.h"
#include "kvfile/measurement/time_stamp.h"

namespace kvfile {

// Flag table row: a mask (possibly of several bits) and its name.
struct Flag {
  uint32_t mask;
  const char* name;
};

// The name of a code in a name table whose last entry ("????" in most tables) stands for every code past
// the named ones.
inline const char* name_of(std::span<const char* const> table, uint32_t code) {
  return code < table.size() ? table[code] : table.back();
}

// A word or byte taken as a signed number.
inline int as_int16(unsigned word) {
  return static_cast<int16_t>(static_cast<uint16_t>(word));
}
inline int as_int8(unsigned byte) {
  return static_cast<int8_t>(static_cast<uint8_t>(byte));
}
inline long as_int32(uint32_t value) {
  return static_cast<int32_t>(value);
}

class Walk {
 public:
  Walk(std::streambuf& in, std::string input_name, unsigned selection, Consumer& consumer);

  // What the file header left.
  int version = 0;  // 0 to 4
  uint32_t offset_new_meas = 0;
  uint32_t offset_ref_meas = 0;
  uint32_t offset_settings = 0;
  const unsigned selection;

  uint32_t offset() const { return offset_; }
  void set_offset(uint32_t offset) { offset_ = offset; }  // where a walk over a part of a file begins
  const std::string& input_name() const { return input_name_; }
  // Whether the consumer is told (the file header is read when it is not selected, and not reported).
  void report(bool on);

  // ---- Names ----
  // A name one level below the top of the stack, or in place of the top (next); '.' in it opens a level
  // for each component, all at the same offset.
  void push(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void next(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same with the tag of the name (of its last component).
  void push(Tag tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void next(Tag tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void push_name(std::string_view name, Tag tag = {});
  // The tag of the current field, reported with it.
  void tag(Tag t) { tag_ = t; }
  // n > 0: the stack keeps n - 1 names (n = 1 empties it); n < 0: drops -n names; never below empty.
  void set_depth(int n);
  void up() { set_depth(-1); }
  int depth() const { return depth_; }

  // ---- Bytes of the current field ----
  unsigned get_byte();
  unsigned get_word();
  uint32_t get_u24();
  uint32_t get_long();
  std::string get_string();  // the bytes up to the first NUL; the NUL is read but not stored
  std::string get_bytes(long n);
  void skip(long n);  // bytes of no field
  void skip_to(uint32_t offset);

  // ---- The current field's type ----
  // The bytes that follow are read as a group, meant to be taken whole (a field may have several).
  void begin_group();
  void value_unsigned(uint64_t v);
  void value_code(unsigned code, std::string_view name);
  void value_signed(int64_t v);
  void value_string(std::string_view s);
  void value_time(const TimeValue& t, bool relative);
  void value_date(uint32_t count);
  void value_channels(unsigned mask, int base);
  void value_numbers(std::span<const int32_t> numbers, bool channels);

  // ---- What the current field means, in words: its statements ----
  // A statement in words.
  void says(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A statement that lists items of the kind (joined by more).
  void list(Words kind);
  // More of the last statement.
  void more(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The names of every row of the table up to its end (or a row of mask 0), '!' before the names whose
  // bits are clear.
  void flags(uint32_t value, std::span<const Flag> table);
  // The channel numbers base x 16 + b of the set bits b of a 16-bit mask, from 15 down, or "None"; the
  // field's value is then the channel word.
  void channel_list(unsigned mask, int base);
  void says_quoted(const std::string& text) { says("\"%s\"", text.c_str()); }

  // ---- Whole fields: the name (next, or push for the _in forms), the bytes, the type ----
  unsigned byte(const char* name);
  unsigned byte_in(const char* name);
  // A code byte with its name from the table as the interpretation.
  unsigned byte(const char* name, std::span<const char* const> table);
  unsigned byte_in(const char* name, std::span<const char* const> table);
  // A byte with its value in decimal as the interpretation.
  unsigned byte_number(const char* name);
  unsigned word(const char* name);
  unsigned word_in(const char* name);
  int sword(const char* name);  // signed
  int sword_in(const char* name);
  uint32_t u24_in(const char* name);
  uint32_t u32(const char* name);
  uint32_t u32_in(const char* name);
  long s32(const char* name);  // signed
  std::string string(const char* name);
  std::string string_in(const char* name);
  // A channel word shown in hexadecimal with its channel list.
  unsigned channels_in(const char* name, int base);
  // A date count with the date as the interpretation.
  uint32_t date(const char* name);
  // Time stamps of the file version: absolute, or relative to the time origin.
  void time(const char* name);
  void rel_time(const char* name);
  // The stamp's bytes of the file version, read into the current field.
  void get_stamp(RawStamp& stamp);

  // n entries of `width` bytes (1 or 2), three to a line, one level below the current name; nothing for
  // an n of 0 or less.
  void entries(Table table, const char* stem, int n, int width);

  // ---- Sections ----
  // Returns false, having read nothing, when the section is not selected; otherwise switches the report
  // on, skips to the section's offset (when not 0), empties the name stack and reports the title. An
  // offset of 0 is an empty section: false is returned.
  bool enter_section(Section section, uint32_t offset, const char* title);
  // A section's title, the name stack emptied below it.
  void title(Section section, const char* title, bool empty);
  void end_section();
  // The walk is over: the last field goes to the consumer.
  void finish() { flush_field(); }

  // Ends the walk with the message (a kvfile::Error); `after_field` when it concerns the field just read.
  [[noreturn]] void fail(bool after_field, std::string_view text);
  // The same with a message about the input: "<input name> : <text>".
  [[noreturn]] void fail_input(bool after_field, std::string_view text);
  [[noreturn]] void premature_eof();

 private:
  void name_component(std::string_view name, Tag tag);
  void push_formatted(Tag tag, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
  void flush_field();
  void take_field(Field& f);
  void input_ended();
  [[noreturn]] void end_walk(bool after_field, kvfile::Error error);

  std::streambuf* in_;
  std::string input_name_;
  Consumer& consumer_;
  bool reporting_ = true;
  uint32_t offset_ = 0;  // wraps modulo 2^32
  bool skipping_ = false;
  int depth_ = -1;

  // The current field: the last name and what has been read and said since.
  bool open_ = false;
  std::string name_;
  Tag tag_;
  int field_depth_ = 0;
  uint32_t field_offset_ = 0;
  std::string bytes_;
  Value value_;
  bool value_set_ = false;
  std::string text_;  // a string value
  std::vector<int32_t> numbers_;
  std::string interp_;                            // the statements' texts, one after the other
  std::vector<std::pair<Words, size_t>> starts_;  // each statement's kind and where its text begins
  std::vector<Statement> statements_;
  size_t group_ = 0;                // the field's bytes before the group being read
  bool grouped_ = false;            // the field's bytes are read in groups
  std::vector<unsigned char> run_;  // the bytes of a run of entries
};

}  // namespace kvfile

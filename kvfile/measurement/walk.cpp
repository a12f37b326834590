/*
 * Decodes the input byte by byte and turns it into reports to a Consumer. A name opens a field and
 * sends its heading at once; the bytes, value and statements that follow gather in the walk's
 * members until the next name, run of entries or section flushes them as one field. Runs of
 * entries bypass that field and go out directly. The reads advance one shared offset, and section
 * skips only go forwards, so sections must be visited in file order, after the header. Failures
 * leave by throwing, and what had been read of an open field or run is handed over first when
 * reporting is on.
 */
#include "kvfile/measurement/walk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvfile/measurement/sections.h"

namespace kvfile {

namespace {

// The text of a format with its arguments. A lone "%s" and plain texts, the most common formats, are
// taken as they are; the others are formatted into `buffer`.
__attribute__((format(printf, 1, 0))) std::string_view text_of(const char* format, va_list args,
                                                               std::string& buffer) {
  // The result may point into the argument, the format or `buffer`, so the caller must use it
  // while all three still live.
  if (format[0] == '%' && format[1] == 's' && format[2] == '\0') return va_arg(args, const char*);
  if (std::strchr(format, '%') == nullptr) return format;
  buffer = kvfile::format_text(format, args);
  return buffer;
}

}  // namespace

// The walk keeps a pointer to the input and a reference to the consumer, so both must outlive it.
// The depth starts at -1, so a first name lands at depth 0 whether it comes by push or by next.
Walk::Walk(std::streambuf& in, std::string input_name, unsigned selection_, Consumer& consumer)
    : selection(selection_), in_(&in), input_name_(std::move(input_name)), consumer_(consumer) {}

void Walk::report(bool on) {
  // The pending field is flushed before the switch, so it is reported or dropped under the setting
  // it was read with.
  flush_field();
  reporting_ = on;
}

// ---- Names ----

void Walk::flush_field() {
  // Once flushed, a field is closed: bytes read or words said after that, without a new name, are
  // not reported.
  if (!open_) return;
  open_ = false;
  // A name with neither bytes nor statements, such as one that only opens a level, has its heading
  // and no field report.
  if (!reporting_ || (bytes_.empty() && starts_.empty())) return;
  Field f;
  take_field(f);
  consumer_.field(f);
}

void Walk::take_field(Field& f) {
  f.name = name_;
  f.tag = tag_;
  f.depth = field_depth_;
  f.offset = field_offset_;
  // The bytes are not copied here: they stay in bytes_, which the next name clears, so a consumer
  // that needs them longer must copy them.
  f.bytes = {reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()};
  // A field whose reader set no value gets a default. Up to four bytes become one big-endian
  // unsigned number, so 01 02 gives 258; longer fields become a list with one number per byte. A
  // field without bytes keeps the blank value.
  if (!value_set_ && !bytes_.empty()) {
    if (bytes_.size() <= 4) {
      uint64_t v = 0;
      for (unsigned char b : f.bytes) v = v << 8 | b;
      value_.type = ValueType::kUnsigned;
      value_.number = static_cast<int64_t>(v);
    } else {
      numbers_.assign(f.bytes.begin(), f.bytes.end());
      value_.type = ValueType::kNumbers;
      value_.numbers = numbers_;
    }
  }
  f.value = value_;
  statements_.clear();
  for (size_t k = 0; k < starts_.size(); ++k) {
    // A statement runs to where the next one starts, the last to the end of interp_. With starts 0
    // and 5 and 9 characters in all, the texts are characters 0-4 and 5-8. Offsets are kept while
    // the text grows because appending may move its storage.
    const size_t end = k + 1 < starts_.size() ? starts_[k + 1].second : interp_.size();
    const size_t begin = starts_[k].second;
    statements_.push_back({starts_[k].first, std::string_view(interp_).substr(begin, end - begin)});
  }
  f.statements = statements_;
}

// The input ended, or failed, at the byte being read. A byte of no field leaves the last field whole; a
// byte of the open field cuts it, with the bytes read of it and the group it was in.
void Walk::input_ended() {
  if (!open_) return;
  if (skipping_) return flush_field();
  open_ = false;
  if (!reporting_) return;
  Field f;
  take_field(f);
  // group_ is the number of bytes before the group being read, so the consumer can tell the whole
  // groups from the broken one.
  f.group = group_;
  f.grouped = grouped_;
  consumer_.cut(f);
}

void Walk::name_component(std::string_view name, Tag tag) {
  // This must come first, because everything below overwrites the state of the previous field.
  flush_field();
  ++depth_;
  open_ = true;
  name_.assign(name);
  tag_ = tag;
  field_depth_ = depth_;
  field_offset_ = offset_;
  bytes_.clear();
  value_ = Value{};
  value_set_ = false;
  interp_.clear();
  starts_.clear();
  group_ = 0;
  grouped_ = false;
  if (reporting_) consumer_.heading(Heading{name, depth_, offset_, tag});
}

void Walk::push_name(std::string_view name, Tag tag) {
  // Each component before the last becomes a level of its own without a tag: at depth 1, "a.b"
  // gives a at 2 and b at 3. No byte is read in between, so they share one offset.
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos; name.remove_prefix(dot + 1)) {
    name_component(name.substr(0, dot), {});
  }
  name_component(name, tag);
}

void Walk::push_formatted(Tag tag, const char* format, va_list args) {
  std::string buffer;
  push_name(text_of(format, args, buffer), tag);
}

void Walk::push(const char* format, ...) {
  va_list args;
  va_start(args, format);
  push_formatted({}, format, args);
  va_end(args);
}

void Walk::next(const char* format, ...) {
  // Dropping one level and letting name_component add one puts the new name at the depth of the
  // old. With the depth already at -1, the floor in set_depth makes the name land at 0.
  set_depth(-1);
  va_list args;
  va_start(args, format);
  push_formatted({}, format, args);
  va_end(args);
}

void Walk::push(Tag tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  push_formatted(tag, format, args);
  va_end(args);
}

void Walk::next(Tag tag, const char* format, ...) {
  set_depth(-1);
  va_list args;
  va_start(args, format);
  push_formatted(tag, format, args);
  va_end(args);
}

void Walk::set_depth(int n) {
  // Only the depth for the next name changes; the open field keeps the depth saved in field_depth_
  // and can still take bytes. For example, set_depth(3) sets 2, so a push then names at depth 3
  // and a next at 2.
  depth_ = n < 0 ? depth_ + n : n - 1;
  if (depth_ < -1) depth_ = -1;
}

// ---- Bytes ----

void Walk::premature_eof() {
  // `false` because the open field has already been handed on by input_ended, or flushed before a
  // skip or a run of entries.
  fail_input(false, "Premature EOF");
}

unsigned Walk::get_byte() {
  int c;
  try {
    c = in_->sbumpc();
  } catch (...) {
    // The consumer gets the partial field before the exception leaves, as nothing flushes it
    // afterwards.
    input_ended();
    throw;
  }
  if (c == std::char_traits<char>::eof()) {
    input_ended();
    premature_eof();
  }
  ++offset_;
  if (!skipping_) bytes_.push_back(static_cast<char>(c));
  return static_cast<unsigned>(c) & 0xFF;
}

unsigned Walk::get_word() {
  // The high byte is read in a statement of its own, since C++ does not fix the order in which the
  // operands of | are evaluated. The wider readers do the same.
  unsigned hi = get_byte();
  return (hi << 8) | get_byte();
}

uint32_t Walk::get_u24() {
  uint32_t b0 = get_byte();
  uint32_t b1 = get_byte();
  return (b0 << 16) | (b1 << 8) | get_byte();
}

uint32_t Walk::get_long() {
  uint32_t hi = get_word();
  return (hi << 16) | get_word();
}

std::string Walk::get_string() {
  std::string s;
  // There is no length limit: without a NUL the read goes on until the input ends and fails there.
  // The NUL still counts among the field's bytes.
  for (unsigned c; (c = get_byte()) != 0;) s.push_back(static_cast<char>(c));
  return s;
}

void Walk::begin_group() {
  // Each call moves the mark to the bytes read so far; it matters only if the input ends inside
  // the field.
  group_ = bytes_.size();
  grouped_ = true;
}

std::string Walk::get_bytes(long n) {
  std::string bytes;
  for (long i = 0; i < n; ++i) bytes.push_back(static_cast<char>(get_byte()));
  return bytes;
}

void Walk::skip(long n) {
  // get_byte still advances the offset but keeps these bytes out of the open field, which stays
  // open and can take later bytes.
  skipping_ = true;
  for (long i = 0; i < n; ++i) get_byte();
  skipping_ = false;
}

// The bytes up to a section are dropped a block at a time.
void Walk::skip_to(uint32_t offset) {
  // The input is never repositioned backwards, so an offset already passed ends the walk. The
  // current offset itself is accepted and drops nothing.
  if (offset < offset_) fail(false, "Unexpected I/O error");
  char dropped[4096];
  while (offset_ != offset) {
    const uint32_t want = std::min<uint32_t>(offset - offset_, sizeof dropped);
    const std::streamsize got = in_->sgetn(dropped, want);
    // The bytes that did arrive are counted before a short read is treated as the end. Going from
    // 0 to 5000 takes blocks of 4096 and 904.
    offset_ += static_cast<uint32_t>(got);
    if (got < static_cast<std::streamsize>(want)) premature_eof();
  }
}

void Walk::get_stamp(RawStamp& stamp) {
  // Up to version 2 a stamp is always 8 bytes. Later its first byte holds in the high four bits
  // how many bytes follow: 0x35 means 3 more, a length of 4, and the longest is 16.
  if (version <= 2) {
    stamp.length = 8;
  } else {
    stamp.bytes[0] = static_cast<unsigned char>(get_byte());
    stamp.length = 1 + (stamp.bytes[0] >> 4);
  }
  for (size_t i = version <= 2 ? 0 : 1; i < stamp.length; ++i) {
    stamp.bytes[i] = static_cast<unsigned char>(get_byte());
  }
}

// ---- Types ----

void Walk::value_unsigned(uint64_t v) {
  // Each setter starts from a blank Value, so nothing of an earlier type remains and the last call
  // wins. It must come after the field's name, which resets the value, and value_set_ keeps
  // take_field from applying its default.
  value_ = Value{};
  value_.type = ValueType::kUnsigned;
  value_.number = static_cast<int64_t>(v);
  value_set_ = true;
}

void Walk::value_code(unsigned code, std::string_view name) {
  text_.assign(name);
  value_ = Value{};
  value_.type = ValueType::kCode;
  value_.number = code;
  value_.text = text_;
  value_set_ = true;
}

void Walk::value_signed(int64_t v) {
  value_ = Value{};
  value_.type = ValueType::kSigned;
  value_.number = v;
  value_set_ = true;
}

void Walk::value_string(std::string_view s) {
  text_.assign(s);
  value_ = Value{};
  value_.type = ValueType::kString;
  value_.text = text_;
  value_set_ = true;
}

void Walk::value_time(const TimeValue& t, bool relative) {
  value_ = Value{};
  value_.type = relative ? ValueType::kRelativeTime : ValueType::kTime;
  value_.time = t;
  value_set_ = true;
}

void Walk::value_date(uint32_t count) {
  value_ = Value{};
  value_.type = ValueType::kDate;
  value_.number = count;
  value_set_ = true;
}

void Walk::value_channels(unsigned mask, int base) {
  value_ = Value{};
  value_.type = ValueType::kChannelWord;
  // Only the 16 channel bits are kept, whatever else the caller's word holds.
  value_.number = mask & 0xFFFF;
  value_.base = base;
  value_set_ = true;
}

void Walk::value_numbers(std::span<const int32_t> numbers, bool channels) {
  numbers_.assign(numbers.begin(), numbers.end());
  value_ = Value{};
  value_.type = ValueType::kNumbers;
  value_.numbers = numbers_;
  value_.channels = channels;
  value_set_ = true;
}

// ---- Interpretation ----

void Walk::list(Words kind) {
  // Records where the statement begins; text appended to interp_ from here on belongs to it until
  // the next call.
  starts_.emplace_back(kind, interp_.size());
}

void Walk::says(const char* format, ...) {
  list(Words::kText);
  va_list args;
  va_start(args, format);
  std::string buffer;
  interp_ += text_of(format, args, buffer);
  va_end(args);
}

void Walk::more(const char* format, ...) {
  if (starts_.empty()) return;  // no statement to go on
  va_list args;
  va_start(args, format);
  std::string buffer;
  interp_ += text_of(format, args, buffer);
  va_end(args);
}

void Walk::flags(uint32_t value, std::span<const Flag> table) {
  // The statement is opened at the first row, so an empty table, or one starting with mask 0, adds
  // none. A mask of several bits counts as set when any of them is: rows 1 "a" and 6 "b" with
  // value 2 give "!a,b".
  for (size_t i = 0; i < table.size() && table[i].mask != 0; ++i) {
    if (i == 0) {
      list(Words::kFlagNames);
    } else {
      interp_ += ',';
    }
    if ((table[i].mask & value) == 0) interp_ += '!';
    interp_ += table[i].name;
  }
}

void Walk::channel_list(unsigned mask, int base) {
  // Replaces a value set earlier for the field, so the caller need not set one. Mask 0x8001 with
  // base 1 lists "31,16".
  value_channels(mask, base);
  list(Words::kChannelList);
  const size_t begin = interp_.size();
  char number[16];
  for (int b = 15; b >= 0; --b) {
    if ((mask & (1u << b)) == 0) continue;
    // Comparing with where this statement began, not with an empty string, keeps earlier
    // statements from causing a leading comma.
    if (interp_.size() != begin) interp_ += ',';
    interp_.append(number, static_cast<size_t>(std::snprintf(number, sizeof number, "%d", base * 16 + b)));
  }
  if (interp_.size() == begin) interp_ += "None";
}

// ---- Whole fields ----

unsigned Walk::byte(const char* name) {
  next("%s", name);
  return get_byte();
}

unsigned Walk::byte_in(const char* name) {
  push("%s", name);
  return get_byte();
}

unsigned Walk::byte(const char* name, std::span<const char* const> table) {
  unsigned code = byte(name);
  value_code(code, name_of(table, code));
  says("%s", name_of(table, code));
  return code;
}

unsigned Walk::byte_in(const char* name, std::span<const char* const> table) {
  unsigned code = byte_in(name);
  value_code(code, name_of(table, code));
  says("%s", name_of(table, code));
  return code;
}

unsigned Walk::byte_number(const char* name) {
  unsigned b = byte(name);
  says("%d", static_cast<int>(b));
  return b;
}

unsigned Walk::word(const char* name) {
  next("%s", name);
  return get_word();
}

unsigned Walk::word_in(const char* name) {
  push("%s", name);
  return get_word();
}

int Walk::sword(const char* name) {
  int v = as_int16(word(name));
  // Overrides the unsigned default of take_field: the word 0xFFFE is reported as -2, not 65534.
  value_signed(v);
  return v;
}

int Walk::sword_in(const char* name) {
  int v = as_int16(word_in(name));
  value_signed(v);
  return v;
}

uint32_t Walk::u24_in(const char* name) {
  push("%s", name);
  return get_u24();
}

uint32_t Walk::u32(const char* name) {
  next("%s", name);
  return get_long();
}

uint32_t Walk::u32_in(const char* name) {
  push("%s", name);
  return get_long();
}

long Walk::s32(const char* name) {
  long v = as_int32(u32(name));
  value_signed(v);
  return v;
}

std::string Walk::string(const char* name) {
  next("%s", name);
  std::string s = get_string();
  value_string(s);
  return s;
}

std::string Walk::string_in(const char* name) {
  push("%s", name);
  std::string s = get_string();
  value_string(s);
  return s;
}

unsigned Walk::channels_in(const char* name, int base) {
  unsigned mask = word_in(name);
  channel_list(mask, base);
  return mask;
}

uint32_t Walk::date(const char* name) {
  uint32_t count = u32(name);
  value_date(count);
  says("%s", format_date(count).c_str());
  return count;
}

namespace {

void stamp_field(Walk& w, const char* name, bool relative) {
  w.next("%s", name);
  RawStamp stamp;
  w.get_stamp(stamp);
  TimeValue value;
  // Decoding depends on the version, so the file header must have been read before any stamp. The
  // relative form is worded against kTimeOrigin, the absolute one against no origin.
  decode_stamp(stamp, w.version, relative, value);
  w.value_time(value, relative);
  w.says("%s", time_text(value, relative ? &kTimeOrigin : nullptr).c_str());
}

}  // namespace

void Walk::time(const char* name) {
  stamp_field(*this, name, false);
}

void Walk::rel_time(const char* name) {
  stamp_field(*this, name, true);
}

void Walk::entries(Table table, const char* stem, int n, int width) {
  if (n <= 0) return;
  // The named field goes out before its entries. Its name still sets the depth, so the entries are
  // reported one level below it.
  flush_field();
  // Any width other than 1 is taken as 2.
  const size_t size = width == 1 ? 1 : 2;
  const size_t want = static_cast<size_t>(n) * size;
  run_.resize(want);
  const uint32_t at = offset_;
  // The entries read go to the consumer also when the input ends or fails among them.
  size_t got = 0;
  const auto hand_on = [&] {
    offset_ += static_cast<uint32_t>(got);
    if (!reporting_) return;
    Entries e;
    e.table = table;
    e.stem = stem;
    e.depth = depth_ + 1;
    e.offset = at;
    e.width = static_cast<int>(size);
    // Only whole entries are handed on, while `count` stays the number asked for. With 2-byte
    // entries and 5 bytes read, the consumer gets 4 bytes, two entries, though the offset has
    // moved by 5. The bytes lie in run_, which the next run reuses.
    e.bytes = {run_.data(), got / size * size};
    e.count = n;
    consumer_.entries(e);
  };
  try {
    // What the input has at hand is taken at once (that reads nothing); a byte beyond it is read alone, so
    // that a read failing there leaves every byte before it taken.
    while (got < want) {
      const std::streamsize ready = in_->in_avail();
      if (ready > 0) {
        const size_t take = std::min(want - got, static_cast<size_t>(ready));
        got += static_cast<size_t>(
            in_->sgetn(reinterpret_cast<char*>(run_.data() + got), static_cast<std::streamsize>(take)));
        continue;
      }
      const int c = in_->sbumpc();
      if (c == std::char_traits<char>::eof()) break;
      run_[got++] = static_cast<unsigned char>(c);
    }
  } catch (...) {
    // Reported before the exception goes on, so the consumer keeps the entries that came before
    // the failure.
    hand_on();
    throw;
  }
  hand_on();
  if (got < want) premature_eof();
}

// ---- Sections ----

bool Walk::enter_section(Section section, uint32_t offset, const char* title) {
  if ((selection & section) == 0) return false;
  // The flush comes before reporting is switched on, so a field read while unreported stays so,
  // and before the skip, so no field is open while bytes are dropped.
  flush_field();
  reporting_ = true;
  // The title follows the skip so that it carries the section's own offset; if the skip fails, no
  // title is reported.
  if (offset != 0) skip_to(offset);
  this->title(section, title, offset == 0);
  return offset != 0;
}

void Walk::title(Section section, const char* title, bool empty) {
  flush_field();
  // With the depth at 0, the first push in the section names at depth 1.
  depth_ = 0;
  if (reporting_) consumer_.section(section, title, offset_, empty);
}

void Walk::end_section() {
  flush_field();
  if (reporting_) consumer_.end_section();
}

void Walk::fail(bool after_field, std::string_view text) {
  end_walk(after_field, kvfile::Error{std::string(text)});
}

void Walk::fail_input(bool after_field, std::string_view text) {
  end_walk(after_field, kvfile::error_on(input_name_, text));
}

void Walk::end_walk(bool after_field, kvfile::Error error) {
  // Set only when the error follows a field that is being reported. Without `after_field`, an open
  // field is not flushed: its heading has gone out but its bytes and words are dropped.
  error.end_line = after_field && reporting_;
  if (after_field) flush_field();
  throw error;
}

// ---- The walk over the whole file ----

void list_sections(Walk& w) {
  // The header comes first because it leaves the version and the section offsets that the other
  // calls rely on.
  list_file_header(w);
  list_measurement(w, Measurement::kNew);
  list_measurement(w, Measurement::kRef);
  list_settings(w);
}

int decode(std::streambuf& in, const std::string& input_name, unsigned selection, Consumer& consumer) {
  Walk w(in, input_name, selection, consumer);
  list_sections(w);
  // A field goes out only when something follows it, so the last one needs this push. A walk that
  // fails throws past it.
  w.finish();
  return w.version;
}

// ---- Helpers for consumers ----

std::string nanoseconds(const TimeValue& value, bool relative) {
  TimeValue magnitude = value;
  std::string sign;
  if (relative) {
    const TimeValue& origin = kTimeOrigin;
    // The two parts compare as one number, high part first. The smaller is always subtracted from
    // the larger, and a value equal to the origin gives "0" without a sign.
    bool after = value.high != origin.high ? value.high > origin.high : value.low >= origin.low;
    if (after) {
      time_sub(value, origin, magnitude);
    } else {
      time_sub(origin, value, magnitude);
      sign = "-";
    }
  }
  // count x 5 = 10 x (count div 2) + 5 x (count mod 2): exact for every count.
  std::string digits(1, static_cast<char>('0' + 5 * (magnitude.low & 1)));
  // Halves the two-part number: the low part holds 30 bits, so the bit shifted out of the high
  // part enters it at bit 29.
  TimeValue rest{magnitude.high >> 1, (magnitude.low >> 1) | ((magnitude.high & 1) << 29)};
  // Each division by ten yields the next digit to the left; stopping at zero leaves no leading
  // zeros.
  while (rest.high != 0 || rest.low != 0)
    digits.insert(digits.begin(), static_cast<char>('0' + time_div10(rest)));
  if (digits == "0") return digits;
  return sign + digits;
}

std::vector<int> channels_of(const Value& value) {
  std::vector<int> channels;
  if (value.type == ValueType::kChannelWord) {
    // Highest bit first, the order channel_list writes: mask 5 with base 2 gives 34, 32. A number
    // list counts only when marked as channels, and any other value gives an empty result.
    for (int b = 15; b >= 0; --b) {
      if (value.number & (int64_t{1} << b)) channels.push_back(16 * value.base + b);
    }
  } else if (value.type == ValueType::kNumbers && value.channels) {
    channels.assign(value.numbers.begin(), value.numbers.end());
  }
  return channels;
}

}  // namespace kvfile

// The listing's lines taken apart into fields: each line that carries a name begins a field, and the
// lines up to the next one (the wrapped contents and interpretations) belong to it.
#include <string>

#include "mfconv/conversion.h"

namespace mfconv {

namespace {

// Searched for from the contents column on, so the same characters inside a name do not count.
constexpr std::string_view kMarker = "--> ";
constexpr size_t kWrapColumn = mfprint::kInterpColumn + 4;  // where wrapped interpretations go on

bool blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Tries three layouts in turn: the marker, a line blank up to the wrap column, and text standing
// exactly at the interpretation column. On false, `text` keeps its old value.
bool interpretation_of(std::string_view line, std::string& text) {
  const size_t contents = mfprint::kContentsColumn;
  const size_t interp = mfprint::kInterpColumn;
  std::string_view found;
  if (size_t at = line.size() > contents ? line.find(kMarker, contents) : std::string_view::npos;
      at != std::string_view::npos) {
    found = line.substr(at + kMarker.size());
  } else if (line.size() > kWrapColumn && blank(line.substr(0, kWrapColumn))) {
    found = line.substr(kWrapColumn);
  } else if (line.size() > interp && blank(line.substr(contents, interp - contents)) && line[interp] != ' ') {
    found = line.substr(interp);  // a section title's empty marker
  } else {
    return false;
  }
  // Trailing spaces go; a marker with only spaces after it still returns true, with an empty text.
  size_t end = found.find_last_not_of(' ');
  text.assign(found.substr(0, end == std::string_view::npos ? 0 : end + 1));
  return true;
}

void FieldReader::take_line(std::string_view line) {
  if (!open_) return;
  std::string line_text;
  if (interpretation_of(line, line_text)) {
    // has_text tells an empty interpretation from none: "" and then "b" give "\nb", while "b"
    // alone stays "b".
    if (current_.has_text) current_.text += '\n';
    current_.text += line_text;
    current_.has_text = true;
  }
}

// A field is reported only once the next name arrives, since wrapped lines may still add to it.
// The unfinished line therefore goes to the old field before current_ is reset.
void FieldReader::name_line(uint32_t offset, int depth, std::string_view name) {
  if (!line_.empty()) {
    take_line(line_);
    line_.clear();
  }
  if (open_) field(current_);
  current_.name.assign(name);
  current_.offset = offset;
  current_.depth = depth;
  current_.bytes.clear();
  current_.text.clear();
  current_.has_text = false;
  current_.values.clear();
  open_ = true;
}

// Calls may split a line anywhere: "ab" and then "c\nd" take the line "abc" and leave "d" in
// line_.
void FieldReader::text(std::string_view text) {
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
    if (line_.empty()) {
      take_line(text.substr(0, nl));  // a whole line: taken where it stands
    } else {
      line_.append(text.substr(0, nl));
      take_line(line_);
      line_.clear();
    }
  }
  line_.append(text);
}

void FieldReader::field_byte(unsigned byte) {
  if (open_) current_.bytes.push_back(static_cast<char>(byte));
}

void FieldReader::entries_line(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                               std::span<const uint32_t> values) {
  // Closes the previous field, so the name_line() in entries_field() finds none open and reports
  // nothing twice.
  finish();
  entries_field(offset, depth, name, bytes, values);
}

void FieldReader::entries_field(uint32_t offset, int depth, std::string_view name, std::string_view bytes,
                                std::span<const uint32_t> values) {
  name_line(offset, depth, name);
  // Set after name_line(), which clears both bytes and values.
  current_.bytes.assign(bytes);
  current_.values.assign(values.begin(), values.end());
}

void FieldReader::finish() {
  if (!line_.empty()) {
    take_line(line_);
    line_.clear();
  }
  if (open_) field(current_);
  // A second finish() reports nothing, and lines are dropped until the next name_line().
  open_ = false;
}

}  // namespace mfconv

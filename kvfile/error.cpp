/*
 * Builds Error values and printf-style text; error_on joins subject and text with " : ", and
 * bare() takes that same prefix off again.
 */
#include "kvfile/error.h"

#include <cstdio>
#include <utility>

namespace kvfile {

std::string_view Error::bare() const {
  // The view points into message, so it is valid only while this Error lives unchanged.
  std::string_view text = message;
  if (!subject.empty() && text.starts_with(subject) && text.substr(subject.size()).starts_with(" : ")) {
    text.remove_prefix(subject.size() + 3);
  }
  return text;
}

Error usage_error(std::string message) {
  return Error{std::move(message), ErrorKind::kUsage, {}};
}

Error error_on(const std::string& subject, std::string_view text, ErrorKind kind) {
  std::string message = subject;
  message += " : ";
  message += text;
  return Error{std::move(message), kind, subject};
}

void fail_on(const std::string& subject, std::string_view text, ErrorKind kind) {
  throw error_on(subject, text, kind);
}

std::string format_text(const char* format, va_list args) {
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  // n leaves out the closing NUL, so 255 characters fit in small and 256 take the second pass.
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  return text;
}

}  // namespace kvfile

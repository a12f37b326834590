// The one way the library's work ends early, and the one way the programs' command lines refuse: the
// message as the programs write it, what kind of failure it is, and the input or output it concerns. The
// programs' frame (and the page, through it) turns it into each program's message and exit status in one
// place, its guard.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <utility>

namespace kvfile {

enum class ErrorKind {
  kFailure,  // the input is not what it should be (damaged, cut, not such a file), or the job cannot be done
  kUsage,    // a bad command line: the usage line follows the message (an empty message: the usage alone)
  kOpen,     // the input cannot be opened, or the output cannot be created
  kRead,     // the input could not be read
  kWrite,    // the output could not be written: a byte did not reach it, or its close failed
  kMemory,   // memory ran out
  kPrint,    // the printer or the screen failed the job, the input having been read whole
};

struct Error {
  explicit Error(std::string text, ErrorKind of_kind = ErrorKind::kFailure, std::string about = {})
      : message(std::move(text)), kind(of_kind), subject(std::move(about)) {}

  std::string message;  // "<name> : Premature EOF", "Output image too large"; may hold several lines
  ErrorKind kind;
  std::string subject;  // the input or output the message names before " : ", empty when it names none
  // The walk had reported the field the message concerns whole: mfprint's listing ends its line before
  // the message is written.
  bool end_line = false;

  bool usage() const { return kind == ErrorKind::kUsage; }
  // The message without its subject's name: "Premature EOF" of "<name> : Premature EOF".
  std::string_view bare() const;
};

// A bad command line: the message (empty: the usage line alone), then the usage line.
Error usage_error(std::string message = {});

// The message about a file: "<subject> : <text>".
Error error_on(const std::string& subject, std::string_view text, ErrorKind kind = ErrorKind::kFailure);

// Throws error_on(subject, text, kind).
[[noreturn]] void fail_on(const std::string& subject, std::string_view text,
                          ErrorKind kind = ErrorKind::kFailure);

// The whole printf text, however long (a message names a file, and file names have no set length).
std::string format_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kvfile

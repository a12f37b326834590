// The one way the library's work ends early: the message as the programs write it, what kind of failure
// it is, and the input or output it concerns. Each program (and the page) turns it into its own message
// and exit status in one place, its frame.
#pragma once

#include <cstdarg>
#include <string>

namespace kvfile {

enum class ErrorKind {
  kFailure,  // the input is not what it should be (damaged, cut, not such a file), or the job cannot be done
  kUsage,    // a bad command line: the usage line follows the message
  kRead,     // the input could not be read
  kWrite,    // the output could not be written
  kMemory,   // memory ran out
};

struct Error {
  std::string message;  // "<name> : Premature EOF", "Output image too large"
  ErrorKind kind = ErrorKind::kFailure;
  std::string subject;  // the input or output the message names, empty when it names none

  bool usage() const { return kind == ErrorKind::kUsage; }
};

// The whole printf text, however long (a message names a file, and file names have no set length).
std::string format_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Throws the Error of that kind with the formatted message.
[[noreturn]] void fail(ErrorKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kvfile

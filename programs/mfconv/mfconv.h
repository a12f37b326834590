// mfconv: a measurement file of the KV6040/KV6045 as a waveform (VCD) or as data (JSON).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"

namespace mfconv {

// Thrown for a bad command line: the message (with the argument) and whether the usage line follows.
struct CommandLineError {
  std::string message;
  bool usage;
};

// Options first, then at most two file names; throws CommandLineError.
Options parse_command_line(const std::vector<std::string>& args);

// Runs the whole program: args[0] is the program name as invoked, then the command line. `in` and `out`
// stand for the standard input and output (used when no file names are given), `err` for the standard
// error stream. Returns the exit status: 0 after a complete document, 1 after any error, in which case
// nothing was written to the output.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mfconv

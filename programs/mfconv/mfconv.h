// mfconv: a measurement file of the KV6040/KV6045 as a waveform (VCD) or as data (JSON).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kvfile/outputs/conversion.h"

namespace kvframe {
struct Program;
}

namespace mfconv {

// Its name, version, banner and exit statuses.
extern const kvframe::Program kProgram;

// Options first, then at most two file names (any number with -d); a bad command line throws the
// kvfile::Error of kind kUsage with the message naming the argument (empty: the usage line alone).
kvfile::Options parse_command_line(const std::vector<std::string>& args);

// Runs the whole program: args[0] is the program name as invoked, then the command line. `in` and `out`
// stand for the standard input and output (used when no file names are given), `err` for the standard
// error stream. Returns the exit status: 0 after a complete document, 1 after any error, in which case
// nothing was written to the output.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mfconv

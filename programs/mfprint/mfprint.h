// mfprint: lists a measurement file of the KV6040/KV6045 field by field.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kvframe {
struct Program;
}

namespace mfprint {

// Its name, version, banner and exit statuses.
extern const kvframe::Program kProgram;

// Runs the whole program: args[0] is the program name as invoked, then the command line. `in` and `out`
// stand for the standard input and output (used when no file names are given), `err` for the standard
// error stream. Returns the exit status: 0 after a complete listing, 1 after any fatal error.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mfprint

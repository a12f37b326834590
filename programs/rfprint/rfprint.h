// rfprint: prints a raster file (a KV6040/KV6045 screen dump) on one of twelve printers, or shows it on the
// screen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kvframe {
struct Program;
}

namespace rfprint {

// Its name, version, banner and exit statuses.
extern const kvframe::Program kProgram;

// Runs the whole program: args[0] is the program name as invoked, then "-p<medium>" and at most two file
// names. `in` is the standard input (the raster file when no input file is named), `out` the standard
// output (where the printer bytes go, binary, when no output file is named), `err` the standard error
// stream. Returns the exit status: 0 after a complete print, 1 when the print failed (or the screen could
// not be used), 255 after a usage, file or load error.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace rfprint

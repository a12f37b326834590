// rfprint: prints a raster file (a KV6040/KV6045 screen dump) on one of twelve printers, or shows it on the
// screen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kvfile/printer/screen.h"

namespace kvframe {
struct Program;
}

namespace rfprint {

// Its name, version, banner and exit statuses.
extern const kvframe::Program kProgram;

// What a run is handed besides its command line and its streams: where the screen display (-pScreen)
// gets its screen and keyboard, the window on the desktop unless a maker is given (a test's scripted
// keys).
struct Host {
  kvfile::PresenterMaker presenter;
};

// Runs the whole program: args[0] is the program name as invoked, then "-p<medium>" and at most two file
// names. `in` is the standard input (the raster file when no input file is named), `out` the standard
// output (where the printer bytes go, binary, when no output file is named), `err` the standard error
// stream. Returns the exit status: 0 after a complete print, 1 when the print failed (or the screen could
// not be used), 255 after a usage, file or load error.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same on the given host.
int run_with(const Host& host, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace rfprint

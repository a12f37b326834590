// rfconv: converts a screen dump of the KV6040/KV6045 (a raster file) to GIF 87a, PCX 5, Sun raster, PNG or
// the raster format itself.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kvfile/raster/conversion.h"

namespace kvframe {
struct Program;
}

namespace rfconv {

// Its name, version, banner and exit statuses.
extern const kvframe::Program kProgram;

// What a run is handed besides its command line and its streams: the shared library that PNG output
// loads (a test names a missing or a wrong one).
struct Host {
  std::string png_library = kvfile::kPngLibrary;
};

// Parses the options into the conversion state, in the order given, and returns the file names; a bad
// option throws the kvfile::Error of kind kUsage.
std::vector<std::string> parse_command_line(const std::vector<std::string>& args,
                                            kvfile::Conversion& conversion);

// Runs the whole program: args[0] is the program name as invoked, then the command line. `in` and `out`
// stand for the standard input and output (used when no file names are given), `err` for the standard
// error stream. Returns the exit status: 0 after a conversion whose output closed without error, 255 when
// closing the output failed, 1 after any fatal error.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same on the given host.
int run_with(const Host& host, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace rfconv

// The formats of the output, one row each: the letter of -f, the line of the help, what the format reads
// of the file, and its writer (each in its own file).
#include "mfconv/conversion.h"

namespace mfconv {

namespace {

constexpr FormatRow kFormats[] = {
    {.letter = 'v',
     .help = "a VCD waveform of the samples (default)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = true,
     .binary = false,
     .write = write_vcd},
    {.letter = 'j',
     .help = "the JSON tree of the whole file",
     .both = true,
     .settings = true,
     .samples = false,
     .takes_both = false,
     .binary = false,
     .write = nullptr},
    {.letter = 's',
     .help = "a sigrok session file of the samples (PulseView, sigrok-cli)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = false,
     .binary = true,
     .write = write_session},
    {.letter = 'c',
     .help = "a CSV table of the samples, a row for each (spreadsheets, pandas)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = false,
     .binary = false,
     .write = write_csv},
    {.letter = 'i',
     .help = "a summary of what the file holds",
     .both = true,
     .settings = true,
     .samples = false,
     .takes_both = false,
     .binary = false,
     .write = write_summary},
    {.letter = 'd',
     .help = "the new measurement against the reference: where their samples differ",
     .both = true,
     .settings = false,
     .samples = false,
     .takes_both = false,
     .binary = false,
     .write = write_difference},
};

}  // namespace

std::span<const FormatRow> formats() {
  return kFormats;
}

// run() and convert() dereference the result directly, so Options::format must hold a row's letter
// by then, as its default 'v' does.
const FormatRow* format_of(char letter) {
  for (const FormatRow& row : kFormats) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

}  // namespace mfconv

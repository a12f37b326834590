// The formats of the output, one row each: the letter of -f, the line of the help, what the format reads
// of the file, and its writer (each in its own file).
#include <string>

#include "kvfile/file_name.h"
#include "kvfile/outputs/conversion.h"

namespace kvfile {

namespace {

// Both lookups below walk the rows from the top and stop at the first match, so a letter or
// extension given twice would reach only the upper row. The 'j' row has a null writer, because
// JsonOutput builds that tree from the walk's reports: test write before calling it.
constexpr FormatRow kFormats[] = {
    {.letter = 'v',
     .help = "a VCD waveform of the samples (default)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = true,
     .write = write_vcd,
     .extension = "vcd"},
    {.letter = 'j',
     .help = "the JSON tree of the whole file",
     .both = true,
     .settings = true,
     .samples = false,
     .takes_both = false,
     .write = nullptr,
     .extension = "json"},
    {.letter = 's',
     .help = "a sigrok session file of the samples (PulseView, sigrok-cli)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = false,
     .write = write_session,
     .extension = "sr",
     .binary = true},
    {.letter = 'c',
     .help = "a CSV table of the samples, a row for each (spreadsheets, pandas)",
     .both = false,
     .settings = false,
     .samples = true,
     .takes_both = false,
     .write = write_csv,
     .extension = "csv"},
    {.letter = 'i',
     .help = "a summary of what the file holds",
     .both = true,
     .settings = true,
     .samples = false,
     .takes_both = false,
     .write = write_summary,
     .extension = "txt"},
    {.letter = 'd',
     .help = "the new measurement against the reference: where their samples differ",
     .both = true,
     .settings = false,
     .samples = false,
     .takes_both = false,
     .write = write_difference,
     .extension = "diff"},
};

}  // namespace

// The span views a constant array of static storage, so it and pointers to its rows stay valid
// until the program ends.
std::span<const FormatRow> formats() {
  return kFormats;
}

const FormatRow* format_for_name(std::string_view file_name) {
  const std::string extension = kvfile::file_extension(file_name);
  // Ends the search early, so a row with "" as its extension could never match.
  if (extension.empty()) return nullptr;
  for (const FormatRow& row : kFormats) {
    // The null test comes first because comparing a std::string with a null pointer is undefined.
    // The match is exact, case included: "csv" gives the 'c' row, "cs" none.
    if (row.extension != nullptr && extension == row.extension) return &row;
  }
  return nullptr;
}

const FormatRow* format_of(char letter) {
  for (const FormatRow& row : kFormats) {
    if (row.letter == letter) return &row;
  }
  // An unknown letter gives null, so test the result before using it.
  return nullptr;
}

}  // namespace kvfile

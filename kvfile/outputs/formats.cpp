// The formats of the output, one row each: the letter of -f, the line of the help, what the format reads
// of the file, and its writer (each in its own file).
#include <cctype>
#include <string>

#include "kvfile/outputs/conversion.h"
#include "kvfile/platform/platform.h"

namespace mfconv {

namespace {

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

std::span<const FormatRow> formats() {
  return kFormats;
}

const FormatRow* format_for_name(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  const size_t slash = kvfile::platform::last_separator(file_name);  // on Windows also a backslash or C:
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return nullptr;
  if (slash != std::string_view::npos && (dot < slash || dot == slash + 1)) return nullptr;
  std::string extension(file_name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatRow& row : kFormats) {
    if (row.extension != nullptr && extension == row.extension) return &row;
  }
  return nullptr;
}

const FormatRow* format_of(char letter) {
  for (const FormatRow& row : kFormats) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

}  // namespace mfconv

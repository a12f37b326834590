// The program frame: banner, command line, the input, the walk over the file with mfprint's record code
// (its lines going to the JSON tree or to the collector of samples and labels), and the output. The
// output is created only after a walk has found the file whole: after any error in the file nothing is
// written and no output file is left behind.
#include "frame/frame.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <system_error>

#include "mfconv/conversion.h"
#include "mfconv/mfconv.h"
#include "mfprint/sections.h"
#include "package_version.h"

namespace mfconv {

namespace {

constexpr const char* kBanner = "KV6040/KV6045 - Measurement File Conversion Utility, Version 1.0";
constexpr const char* kNotice = "Linux edition, free to copy and use.\n";
// The usage line and the help around the formats' part, which the rows make.
constexpr const char* kUsage =
    "Usage : %s [%s] [-mn|-mr|-mb] [-kt|-ks|-kg] [-l] [-t<n><unit>] [ifname [ofname]]\n";
// --help: the usage line, a line for each format, then this.
constexpr const char* kHelp =
    "  -mn -mr -mb  the samples of the new (default), the reference or both measurements\n"
    "  -kt -ks -kg  their timing, state or glitch samples (default: the first kind there is)\n"
    "  -l           the labels of the settings too, as vectors of their channels\n"
    "  -t<n><unit>  the sample period, <unit> ns, us, ms or s (default: the times count samples)\n"
    "  ifname       the measurement file (default: standard input)\n"
    "  ofname       the output (default: standard output)\n"
    "  --help       shows this help\n"
    "  --version    shows the program's name line, its version and the package's\n";
// --version: the name line, then this.
constexpr const char* kVersion = "mfconv 1.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";

std::string help_text() {
  std::string text;
  for (const FormatRow& row : formats()) {
    text += std::string("  -f") + row.letter + "          " + row.help + "\n";
  }
  return text + kHelp;
}

std::ostream* err_stream = nullptr;
std::string program_name;

void write_err(const std::string& text) {
  err_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string usage_line() {
  std::string options;
  for (const FormatRow& row : formats())
    options += std::string(options.empty() ? "" : "|") + "-f" + row.letter;
  std::string line = kUsage;
  line.replace(line.find("%s"), 2, program_name);
  line.replace(line.find("%s"), 2, options);
  return line;
}

// Ends the run with the message (and the usage line); nothing has been written to the output.
[[noreturn]] void fail(const std::string& message, bool usage = false) {
  if (!message.empty()) write_err(message + "\n");
  if (usage) write_err(usage_line() + (message.empty() ? "" : "\n"));
  throw mfprint::Exit{1};
}

// The walk over the file: mfprint's section listings, their lines going to `output`.
void walk(std::istream& in, const std::string& input_name, unsigned selection, mfprint::Output& output,
          std::ostream* err = err_stream) {
  using mfprint::g;
  g = mfprint::State{};
  g.program_name = program_name;
  g.input_name = input_name;
  g.in = &in;
  g.err = err;
  g.output = &output;
  g.selection = selection;
  mfprint::list_sections();
  mfprint::flush_listing();  // the last line, when it has no newline
}

// Converts the input and writes the document to the output that `open_output` opens once the walk has
// found the file whole; returns false when a write fell short. The JSON is written as the walk goes: a
// first walk checks the file (keeping the bytes it reads) and reads its version, the second one, over the
// same bytes, writes the document.
// After a walk over the chosen measurement: what the other one holds, read from the same bytes and on
// from the input, for the message that names what the file holds. A damaged other measurement adds
// nothing, and says nothing.
void read_other(RecordingInput& recording, const std::string& input_name, bool reference, Capture& capture) {
  recording.rewind();
  std::istream again(&recording);
  std::ostringstream quiet;
  Collector other;
  try {
    walk(again, input_name, mfprint::kHeader | (reference ? mfprint::kNewMeas : mfprint::kRefMeas), other,
         &quiet);
    other.finish();
    capture.measurements[reference ? 0 : 1] = std::move(other.capture.measurements[reference ? 0 : 1]);
  } catch (const mfprint::Exit&) {
  } catch (const std::ios_base::failure&) {
  }
}

// Converts the input and writes the document to the output that `open_output` opens once the walk has
// found the file whole; returns false when a write fell short. The JSON is written as the walk goes: a
// first walk checks the file (keeping the bytes it reads) and reads its version, the second one, over the
// same bytes, writes the document. The other formats are written from the capture of what they read.
template <class OpenOutput>
bool convert(const Options& options, std::istream& in, const std::string& input_name,
             OpenOutput open_output) {
  using namespace mfprint;
  const FormatRow& format = *format_of(options.format);
  RecordingInput recording(in.rdbuf());
  std::istream recorded(&recording);
  if (format.write == nullptr) {
    constexpr unsigned kAll = kHeader | kNewMeas | kRefMeas | kSettings;
    NullOutput none;
    walk(recorded, input_name, kAll, none);
    const int version = g.version;
    ReplayInput replay(recording.bytes());
    std::istream again(&replay);
    Sink sink(open_output());
    JsonOutput json(input_name, version, sink);
    walk(again, input_name, kAll, json);
    json.finish();
    json.end_document();
    return sink.flush();
  }
  // A format reads the header, the measurements it shows and, for the labels, the settings.
  const bool both = format.both || options.both;
  Collector collector;
  unsigned selection = kHeader | (both ? kNewMeas | kRefMeas : options.reference ? kRefMeas : kNewMeas);
  if (format.settings || options.labels) selection |= kSettings;
  walk(recorded, input_name, selection, collector);
  collector.finish();
  Capture& capture = collector.capture;
  Options shown = options;
  if (shown.kind < 0) shown.kind = first_kind(capture, both || !options.reference, both || options.reference);
  if (format.samples) {
    const MeasurementCapture& chosen = capture.measurements[options.reference ? 1 : 0];
    const bool held = shown.kind >= 0 && (both ? capture.measurements[0].holds(shown.kind) ||
                                                     capture.measurements[1].holds(shown.kind)
                                               : chosen.holds(shown.kind));
    if (!held) {
      if (!both) read_other(recording, input_name, options.reference, capture);
      std::string kind = options.kind >= 0 ? std::string(kKindNames[options.kind]) + " samples" : "samples";
      std::string where =
          both ? "either measurement"
               : std::string("the ") + kMeasurementNames[options.reference ? 1 : 0] + " measurement";
      fail(input_name + " : No " + kind + " in " + where + "; " + holdings(capture));
    }
  }
  Sink sink(open_output());
  format.write(capture, shown, kBanner, sink);
  return sink.flush();
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  err_stream = &err;
  program_name = args.empty() ? "mfconv" : args[0];
  int status = 0;
  std::string input_name = "<stdin>";
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    out << (args[1] == "--help" ? usage_line() + help_text() : std::string(kBanner) + "\n" + kVersion);
    out.flush();
    return out ? 0 : 1;
  }
  try {
    write_err(std::string(kBanner) + "\n");
    write_err(kNotice);
    Options options;
    try {
      options = parse_command_line(args);
    } catch (const CommandLineError& e) {
      fail(e.message, e.usage);
    }

    // A binary format is not written to a terminal: it would only garble it.
    if (format_of(options.format)->binary && options.files.size() < 2 && kvframe::is_terminal(out)) {
      fail(kvframe::terminal_refusal());
    }

    std::ifstream in_file;
    std::istream* input = &in;
    if (!options.files.empty()) {
      input_name = options.files[0];
      if (!mfprint::is_directory(input_name)) in_file.open(input_name, std::ios::in | std::ios::binary);
      if (!in_file.is_open()) fail(input_name + " : Cannot open");
      input = &in_file;
    }
    const std::string output_name = options.files.size() >= 2 ? options.files[1] : "<stdout>";
    // Writing over the input would destroy the measurement file.
    if (options.files.size() >= 2 && mfprint::same_file(options.files[0], options.files[1])) {
      fail(output_name + " : Cannot create");
    }

    // The output file is created only when there is a document to write.
    const bool to_file = options.files.size() >= 2;
    std::ofstream out_file;
    bool existed = false;
    auto open_output = [&]() -> std::streambuf* {
      if (!to_file) return out.rdbuf();
      std::error_code ec;
      existed = std::filesystem::exists(output_name, ec);
      out_file.open(output_name, std::ios::out | std::ios::binary | std::ios::trunc);
      if (!out_file.is_open()) fail(output_name + " : Cannot create");
      return out_file.rdbuf();
    };
    bool written = convert(options, *input, input_name, open_output);
    in_file.close();

    if (to_file) {
      out_file.close();
      if (!written || !out_file) {
        // A cut document would pass for a whole one: a file that this run created does not stay (a
        // device or a file that was there before is left alone).
        std::error_code ec;
        if (!existed && std::filesystem::is_regular_file(output_name, ec))
          std::filesystem::remove(output_name, ec);
        fail(output_name + " : Write error");
      }
    } else {
      out.flush();
      if (!written || !out) fail(output_name + " : Write error");
    }
  } catch (const mfprint::Exit& e) {
    status = e.status;
  } catch (const std::ios_base::failure&) {
    // The input's file buffer throws when a read fails (a bad sector, a directory on standard input): an
    // input error like the premature end.
    write_err(input_name + " : Read error\n");
    status = 1;
  } catch (const std::bad_alloc&) {
    write_err("Not enough memory\n");
    status = 1;
  }
  mfprint::g.in = nullptr;  // the streams end with this call
  mfprint::g.output = nullptr;
  mfprint::g.err = nullptr;
  err.flush();
  return status;
}

}  // namespace mfconv

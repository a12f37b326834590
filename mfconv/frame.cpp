// The program frame: banner, command line, the input, the decoder's walk over the file (its reports going
// to the JSON document or to the collector of samples and labels), and the output. The
// output is created only after a walk has found the file whole: after any error in the file nothing is
// written and no output file is left behind.
#include "frame/frame.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <new>
#include <ostream>
#include <system_error>

#include "mfconv/conversion.h"
#include "mfconv/mfconv.h"
#include "mfprint/mfprint.h"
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
    "  ofname       the output (default: standard output); without -f its extension may choose the format\n"
    "  -d<folder>   every file name is an input; each output goes into the folder, named by the input's base"
    " name and the format's extension\n"
    "  -q           quiet: no banner\n"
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

constexpr kvframe::Program kProgram = {"mfconv", "1.0", "", "", 1};  // for a run over many files

// Thrown to end the run: the exit status (the message has been written).
struct Exit {
  int status;
};

std::string usage_line(const std::string& program_name) {
  std::string options;
  for (const FormatRow& row : formats())
    options += std::string(options.empty() ? "" : "|") + "-f" + row.letter;
  std::string line = kUsage;
  line.replace(line.find("%s"), 2, program_name);
  line.replace(line.find("%s"), 2, options);
  return line;
}

// After a walk over the chosen measurement: what the other one holds, read from the same bytes and on
// from the input, for the message that names what the file holds. A damaged other measurement adds
// nothing, and says nothing.
void read_other(RecordingInput& recording, const std::string& input_name, bool reference, Capture& capture) {
  recording.rewind();
  Collector other;
  try {
    mfprint::decode(recording, input_name,
                    mfprint::kHeader | (reference ? mfprint::kNewMeas : mfprint::kRefMeas), other);
    capture.measurements[reference ? 0 : 1] = std::move(other.capture.measurements[reference ? 0 : 1]);
  } catch (const mfprint::Fatal&) {
  } catch (const std::ios_base::failure&) {
  }
}

// Converts the input and writes the document to the output that `open_output` opens once the walk has
// found the file whole; returns false when a write fell short. The JSON is made of the reports of one walk
// over the whole file, kept until the walk has ended; the other formats are written from the capture of
// what they read.
template <class OpenOutput, class Fail>
bool convert(const Options& options, std::istream& in, const std::string& input_name, OpenOutput open_output,
             Fail fail) {
  using namespace mfprint;
  const FormatRow& format = *format_of(options.format);
  if (format.write == nullptr) {
    JsonOutput json;
    // What the input says it has to come (the rest of a file) is room to keep, not a read.
    constexpr std::streamsize kMostAtFirst = std::streamsize{1} << 28;
    json.reserve(static_cast<size_t>(std::clamp<std::streamsize>(in.rdbuf()->in_avail(), 0, kMostAtFirst)));
    const int version = decode(*in.rdbuf(), input_name, kAllSections, json);
    Sink sink(open_output());
    json.write(input_name, version, sink);
    return sink.flush();
  }
  // A format reads the header, the measurements it shows and, for the labels, the settings.
  RecordingInput recording(in.rdbuf());
  const bool both = format.both || options.both;
  Collector collector;
  unsigned selection = kHeader | (both ? kNewMeas | kRefMeas : options.reference ? kRefMeas : kNewMeas);
  if (format.settings || options.labels) selection |= kSettings;
  decode(recording, input_name, selection, collector);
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
  const std::string program_name = args.empty() ? "mfconv" : args[0];
  const auto write_err = [&err](const std::string& text) {
    err.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  // Ends the run with the message (and the usage line); nothing has been written to the output.
  const auto fail = [&](const std::string& message, bool usage = false) {
    if (!message.empty()) write_err(message + "\n");
    if (usage) write_err(usage_line(program_name) + (message.empty() ? "" : "\n"));
    throw Exit{1};
  };
  int status = 0;
  std::string input_name = "<stdin>";
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    out << (args[1] == "--help" ? usage_line(program_name) + help_text()
                                : std::string(kBanner) + "\n" + kVersion);
    out.flush();
    return out ? 0 : 1;
  }
  try {
    if (!kvframe::quiet_option(args)) {
      write_err(std::string(kBanner) + "\n");
      write_err(kNotice);
    }
    Options options;
    try {
      options = parse_command_line(args);
    } catch (const CommandLineError& e) {
      fail(e.message, e.usage);
    }
    if (!options.folder.empty()) {
      // Many files: a run of its own for each, into the folder.
      const char* extension = format_of(options.format)->extension;
      kvframe::Frame frame(kProgram, args, err);
      frame.set_usage(usage_line(program_name));
      return kvframe::run_each(frame, args, extension != nullptr ? extension : "out", run, in, out);
    }
    // Without -f the output's name may choose the format.
    if (!options.format_chosen && options.files.size() >= 2) {
      if (const FormatRow* named = format_for_name(options.files[1])) options.format = named->letter;
    }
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
    bool written = convert(options, *input, input_name, open_output, [&](const std::string& m) { fail(m); });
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
  } catch (const Exit& e) {
    status = e.status;
  } catch (const mfprint::Fatal& e) {
    write_err(e.message + "\n");
    status = 1;
  } catch (const std::ios_base::failure&) {
    // The input's file buffer throws when a read fails (a bad sector, a directory on standard input): an
    // input error like the premature end.
    write_err(input_name + " : Read error\n");
    status = 1;
  } catch (const std::bad_alloc&) {
    write_err("Not enough memory\n");
    status = 1;
  }
  err.flush();
  return status;
}

}  // namespace mfconv

// The program frame: banner, command line, the input, the decoder's walk over the file (its reports going
// to the JSON document or to the collector of samples and labels), and the output. The
// output is created only after a walk has found the file whole: after any error in the file nothing is
// written and no output file is left behind.
#include "programs/frame/frame.h"

#include <algorithm>
#include <cstdio>
#include <ios>
#include <istream>
#include <new>
#include <ostream>

#include "kvfile/outputs/conversion.h"
#include "programs/mfconv/mfconv.h"
#include "programs/mfprint/mfprint.h"

namespace mfconv {

constexpr kvframe::Program kProgram = {
    .name = "mfconv",
    .version = "1.0",
    .banner = "KV6040/KV6045 - Measurement File Conversion Utility, Version 1.0",
    .notice = "Linux edition, free to copy and use.",
    .error_status = 1,
    .write_status = 1,
    .print_status = 1,
};

namespace {

// The VCD's version line: the program's name line.
constexpr const char* kBanner = kProgram.banner;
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

std::string help_text() {
  std::string text;
  for (const kvfile::FormatRow& row : kvfile::formats()) {
    text += std::string("  -f") + row.letter + "          " + row.help + "\n";
  }
  return text + kHelp;
}

std::string usage_line(const std::string& program_name) {
  std::string options;
  for (const kvfile::FormatRow& row : kvfile::formats())
    options += std::string(options.empty() ? "" : "|") + "-f" + row.letter;
  std::string line = kUsage;
  line.replace(line.find("%s"), 2, program_name);
  line.replace(line.find("%s"), 2, options);
  return line;
}

// After a walk over the chosen measurement: what the other one holds, read from the same bytes and on
// from the input, for the message that names what the file holds. A damaged other measurement adds
// nothing, and says nothing.
void read_other(kvfile::RecordingInput& recording, const std::string& input_name, bool reference,
                kvfile::Capture& capture) {
  recording.rewind();
  kvfile::Collector other;
  try {
    kvfile::decode(recording, input_name, kvfile::kHeader | (reference ? kvfile::kNewMeas : kvfile::kRefMeas),
                   other);
    capture.measurements[reference ? 0 : 1] = std::move(other.capture.measurements[reference ? 0 : 1]);
  } catch (const kvfile::Error&) {
  } catch (const std::ios_base::failure&) {
  }
}

// Converts the input and writes the document to the output that `open_output` opens once the walk has
// found the file whole; returns false when a write fell short. A file that does not hold what the format
// shows ends the run (kvfile::Error); `note` tells the user something that does not stop it. The JSON is
// made of the reports of one walk over the whole file, kept until the walk has ended; the other formats
// are written from the capture of what they read.
template <class OpenOutput, class Note>
bool convert(const kvfile::Options& options, std::istream& in, const std::string& input_name,
             OpenOutput open_output, Note note) {
  const kvfile::FormatRow& format = *kvfile::format_of(options.format);
  if (format.write == nullptr) {
    kvfile::JsonOutput json;
    // What the input says it has to come (the rest of a file) is room to keep, not a read.
    constexpr std::streamsize kMostAtFirst = std::streamsize{1} << 28;
    json.reserve(static_cast<size_t>(std::clamp<std::streamsize>(in.rdbuf()->in_avail(), 0, kMostAtFirst)));
    const int version = kvfile::decode(*in.rdbuf(), input_name, kvfile::kAllSections, json);
    kvfile::Sink sink(open_output());
    json.write(input_name, version, sink);
    return sink.flush();
  }
  // A format reads the header, the measurements it shows and, for the labels, the settings.
  kvfile::RecordingInput recording(in.rdbuf());
  const bool both = format.both || options.both;
  kvfile::Collector collector;
  unsigned selection = kvfile::kHeader | (both                ? kvfile::kNewMeas | kvfile::kRefMeas
                                          : options.reference ? kvfile::kRefMeas
                                                              : kvfile::kNewMeas);
  if (format.settings || options.labels) selection |= kvfile::kSettings;
  kvfile::decode(recording, input_name, selection, collector);
  kvfile::Capture& capture = collector.capture;
  kvfile::Options shown = options;
  if (shown.kind < 0)
    shown.kind = kvfile::first_kind(capture, both || !options.reference, both || options.reference);
  if (format.samples) {
    const kvfile::MeasurementCapture& chosen = capture.measurements[options.reference ? 1 : 0];
    const bool held = shown.kind >= 0 && (both ? capture.measurements[0].holds(shown.kind) ||
                                                     capture.measurements[1].holds(shown.kind)
                                               : chosen.holds(shown.kind));
    if (!held) {
      if (!both) read_other(recording, input_name, options.reference, capture);
      std::string kind =
          options.kind >= 0 ? std::string(kvfile::kKindNames[options.kind]) + " samples" : "samples";
      std::string where =
          both ? "either measurement"
               : std::string("the ") + kvfile::kMeasurementNames[options.reference ? 1 : 0] + " measurement";
      kvfile::fail_on(input_name, "No " + kind + " in " + where + "; " + holdings(capture));
    }
    // Both measurements, one of them without samples of the kind: the waveform shows the other alone.
    for (size_t m = 0; both && m < capture.measurements.size(); ++m) {
      if (!capture.measurements[m].holds(shown.kind))
        note(input_name + " : " + left_out(capture, m, shown.kind));
    }
  }
  kvfile::Sink sink(open_output());
  format.write(capture, shown, kBanner, sink);
  return sink.flush();
}

// One conversion from the input to the output that `options.files` name (none: standard input and
// output), its failure reported on the frame: the exit status. Nothing is written to the output after an
// error, and a file that the run created does not stay after a failed write.
int convert_one(const kvframe::Frame& frame, kvfile::Options options, std::istream& in, std::ostream& out) {
  std::string input_name = "<stdin>";
  return frame.guard(input_name, [&] {
    // Without -f the output's name may choose the format.
    if (!options.format_chosen && options.files.size() >= 2) {
      if (const kvfile::FormatRow* named = kvfile::format_for_name(options.files[1]))
        options.format = named->letter;
    }
    if (kvfile::format_of(options.format)->binary && options.files.size() < 2 && kvframe::is_terminal(out)) {
      throw kvfile::Error{kvframe::terminal_refusal()};
    }

    kvframe::Input input(options.files.empty() ? std::string() : options.files[0], !options.files.empty(),
                         in);
    input_name = input.name();
    if (!input.open()) kvfile::fail_on(input_name, "Cannot open", kvfile::ErrorKind::kOpen);
    // Writing over the input would destroy the measurement file.
    kvframe::Output output(options.files.size() >= 2 ? options.files[1] : std::string(),
                           options.files.size() >= 2, out);
    const std::string output_name = output.name();
    if (output.to_file() && kvframe::same_file(options.files[0], options.files[1])) {
      kvfile::fail_on(output_name, "Cannot create", kvfile::ErrorKind::kOpen);
    }

    // The output file is created only when there is a document to write.
    auto open_output = [&]() -> std::streambuf* {
      if (!output.open()) kvfile::fail_on(output_name, "Cannot create", kvfile::ErrorKind::kOpen);
      return output.stream().rdbuf();
    };
    const bool written = convert(options, input.stream(), input_name, open_output,
                                 [&](const std::string& m) { frame.write_err(m + "\n"); });
    input.close();
    if (!output.close() || !written) {
      // A cut document would pass for a whole one: a file that this run created does not stay (a device
      // or a file that was there before is left alone).
      output.discard();
      kvfile::fail_on(output_name, "Write error", kvfile::ErrorKind::kWrite);
    }
    return 0;
  });
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  kvframe::Frame frame(kProgram, args, err);
  const std::string& program_name = frame.program_name();
  const int status = frame.guard("<stdin>", [&] {
    std::string usage = usage_line(program_name);
    if (auto answered =
            kvframe::help_or_version(kProgram, args, usage.substr(0, usage.size() - 1), help_text(), out)) {
      return *answered;
    }
    // After a message the usage line and a blank line; alone, the usage line.
    frame.set_usage(usage + "\n", usage);
    frame.write_banner();
    const kvfile::Options options = parse_command_line(args);
    if (!options.folder.empty()) {
      // Many files, the options parsed once: each output into the folder.
      const char* extension = kvfile::format_of(options.format)->extension;
      return kvframe::run_each(
          frame, options.folder, options.files, extension != nullptr ? extension : "out",
          [&](const kvframe::Frame& file, const std::string& input, const std::string& output) {
            kvfile::Options one = options;
            one.files = {input, output};
            return convert_one(file, std::move(one), in, out);
          });
    }
    return convert_one(frame, options, in, out);
  });
  err.flush();
  return status;
}

}  // namespace mfconv

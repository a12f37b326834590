// The program frame: banner, command line, loading the raster file, the output and the one writer of the
// chosen format, the exit status.
#include "programs/frame/frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>

#include "kvfile/raster/conversion.h"
#include "kvfile/raster/raster.h"
#include "package_version.h"
#include "programs/rfconv/rfconv.h"

namespace rfconv {

// A close of the output that fails ends the run with 255, every other error with 1.
constexpr kvframe::Program kProgram = {
    .name = "rfconv",
    .version = "2.0",
    .banner = "KV6040/KV6045 - Raster File Conversion Utility, Version 2.0",
    .notice = "Screen dumps of the KV6040/KV6045 logic analyzers, converted for Linux.",
    .error_status = 1,
    .write_status = 255,
    .print_status = 1,
};

namespace {

// The usage line: its formats come from the rows of the writers.
constexpr const char* kUsageHead = "Usage : %s [-b<w>[:<h>]] [-c<i>=<R>:<G>:<B>] ";
constexpr const char* kUsageTail = " [-i] [-p<cv>=<i>] [-r] [-s<w>[:<h>]] [ifname [ofname]]";
// --help: the usage line, then these, the formats' line after the first.
constexpr const char* kHelpBorder =
    "  -b<w>[:<h>]            border: w columns (0-9) at each side, h rows (1-9) at the top and bottom\n"
    "  -c<i>=<R>:<G>:<B>      colour of output value i (0-255): red, green, blue (0-255 each; :<G> and :<B>"
    " may be left out)\n";
constexpr const char* kHelpRest =
    "  -i                     inverts the grey levels: pixel map entries 0 and 3, 1 and 2 exchanged\n"
    "  -p<cv>=<i>             raster pixel value cv (0-3) becomes output value i (0-255)\n"
    "  -r                     turns the picture a quarter turn clockwise\n"
    "  -s<w>[:<h>]            every pixel becomes a block w wide and h high (1-9)\n"
    "  ifname                 the raster file (default: standard input)\n"
    "  ofname                 the image (default: standard output)\n"
    "  -d<folder>             every file name is an input; each output goes into the folder, named by the"
    " input's base name and the format's extension\n"
    "  -q                     quiet: no banner, no Input and Output lines\n"
    "  --help                 shows this help\n"
    "  --version              shows the program's name line, its version and the package's\n";
constexpr size_t kHelpColumn = 25;  // where the help's descriptions begin

// "-fg|-fc|...": the -f options of the rows.
std::string format_choices() {
  std::string text;
  for (const kvfile::Writer& row : kvfile::writers()) {
    text += (text.empty() ? "-f" : "|-f");
    text += row.letter;
  }
  return text;
}

std::string usage_line(const std::string& program_name) {
  return kvframe::with_argument(kUsageHead, program_name) + "[" + format_choices() + "]" + kUsageTail;
}

std::string help_text() {
  std::string formats = "  " + format_choices();
  formats.resize(std::max(kHelpColumn, formats.size() + 1), ' ');
  formats += "output format: ";
  bool first = true;
  for (const kvfile::Writer& row : kvfile::writers()) {
    formats += std::string(first ? "" : ", ") + row.name +
               (row.letter == kvfile::kDefaultFormat ? " (default)" : "");
    first = false;
  }
  return kHelpBorder + formats + "\n" + kHelpRest;
}

// Loads the raster file named on the command line, or standard input, turned if asked.
void load(const kvframe::Frame& frame, const kvfile::Conversion& conv, std::istream& std_in,
          kvfile::Image& image) {
  kvframe::Input input(conv.input_name, std_in);
  if (!input.open()) kvfile::fail_on(input.name(), "Cannot open", kvfile::ErrorKind::kOpen);
  const kvfile::Load status = kvfile::load_raster(input.stream(), conv.rotate, &frame.info(), image);
  if (status != kvfile::Load::kOk) throw kvfile::load_error(status, input.name());
}

// One conversion, from the input to the output that `conv` names, its failure reported on the frame: the
// exit status.
int convert(const kvframe::Frame& frame, const kvfile::Conversion& conv, std::istream& in,
            std::ostream& out) {
  std::unique_ptr<kvfile::ByteSink> sink;
  kvframe::Output output(conv.output_name, out);
  const int status = frame.guard(conv.input_name.empty() ? "<stdin>" : conv.input_name, [&] {
    kvfile::Image image;
    load(frame, conv, in, image);
    const kvfile::OutputImage picture(image, conv.pixel_map, conv.scale);
    const kvfile::Writer* writer = kvfile::find_writer(conv.format);
    // Every error that the header and the options decide ends the run here, before the output is made:
    // a file named as the output stays as it was.
    writer->check(picture);
    if (writer->load != nullptr) writer->load(conv);

    if (!output.open()) kvfile::fail_on(output.name(), "Cannot create", kvfile::ErrorKind::kOpen);
    sink = std::make_unique<kvfile::ByteSink>(output.stream());
    writer->write(picture, conv, *sink, frame.info());

    // The one close of the output: every byte handed over, the file closed. A failed close is no silent
    // failure: the image is incomplete, and the user is told so.
    sink->flush();
    sink.reset();
    if (!output.close()) kvfile::fail_on(output.name(), "Write error", kvfile::ErrorKind::kWrite);
    return 0;
  });
  if (sink) sink->flush();
  // A cut image would pass for a whole one: a file that this run created does not stay. A device, or a
  // file that was there before, is left alone with what the writer wrote so far.
  if (status != 0) output.discard();
  return status;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return run_with(Host{}, args, in, out, err);
}

int run_with(const Host& host, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  kvframe::Frame frame(kProgram, args, err);
  const int status = frame.guard("<stdin>", [&] {
    const std::string usage = usage_line(frame.program_name());
    if (auto answered = kvframe::help_or_version(kProgram, args, usage, help_text(), out)) return *answered;
    frame.set_usage(usage + "\n");
    frame.write_banner();
    kvfile::Conversion conv;
    conv.png_library = host.png_library;
    const std::vector<std::string> files = parse_command_line(args, conv);
    if (!conv.folder.empty()) {
      // Many inputs into one folder, the options parsed once, each output named by the format's extension.
      return kvframe::run_each(
          frame, conv.folder, files, kvfile::find_writer(conv.format)->extensions[0],
          [&](const kvframe::Frame& file, const std::string& input, const std::string& output) {
            kvfile::Conversion one = conv;
            one.input_name = input;
            one.output_name = output;
            return convert(file, one, in, out);
          });
    }
    if (files.size() > 2) throw kvfile::usage_error();
    if (files.size() >= 1) conv.input_name = files[0];
    if (files.size() >= 2) conv.output_name = files[1];
    // Without -f the output's name may choose the format.
    if (!conv.format_chosen) {
      if (const kvfile::Writer* named = kvfile::writer_for_name(conv.output_name))
        conv.format = named->letter;
    }
    if (conv.output_name.empty() && kvframe::is_terminal(out))
      throw kvfile::Error{kvframe::terminal_refusal()};
    return convert(frame, conv, in, out);
  });
  out.flush();
  err.flush();
  return status;
}

}  // namespace rfconv

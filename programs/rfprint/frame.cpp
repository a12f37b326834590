// The print frame: banner, command line, the input and the printer stream, the load of the raster file,
// and either the screen display or the print job.
#include "programs/frame/frame.h"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "kvfile/printer/bit_image.h"
#include "kvfile/printer/printer_table.h"
#include "kvfile/printer/screen.h"
#include "kvfile/raster/raster.h"
#include "programs/rfprint/rfprint.h"

namespace rfprint {

// Usage, file and load errors end the run with 255, a print job that failed (the printer's definition, the
// printer stream, the screen) with 1.
constexpr kvframe::Program kProgram = {
    .name = "rfprint",
    .version = "1.0",
    .banner = "KV6040/KV6045 - Raster File Print Utility, Version 1.0",
    .notice = "Screen dumps of the KV6040/KV6045 logic analyzers, printed from Linux.",
    .error_status = 255,
    .write_status = 1,
    .print_status = 1,
};

namespace {

constexpr const char* kUsage = "Usage : %s -p<medium> [ifname [ofname]]";
// --help: the usage line, then this and the media listing.
constexpr const char* kHelp =
    "  -p<medium>  the printer to print for (one of the media below), or Screen to show the dump in a "
    "window\n"
    "  ifname      the raster file (default: standard input)\n"
    "  ofname      the printer stream (default: standard output)\n"
    "  -d<folder>  before -p: every file name is an input; each printer stream goes into the folder, named by"
    " the input's base name and .ps (PostScript) or .prn\n"
    "  -q          before -p: quiet, no banner\n"
    "  --help      shows this help\n"
    "  --version   shows the program's name line, its version and the package's\n";
// An option that belongs before the medium option, given after it.
constexpr const char* kOptionAfterMedium = "%s : must come before -p<medium>";
constexpr const char* kListHead = "<medium> could be :";
// As wide as the head and its blank, so that the names stand in one column.
constexpr const char* kListIndent = "                    ";

std::string media_list() {
  const auto list = kvfile::media();
  std::string text = std::string(kListHead) + " " + list[0].name + "\n";
  for (size_t i = 1; i < list.size(); ++i) text += std::string(kListIndent) + list[i].name + "\n";
  return text + "\n";
}

// PrinterOpen, the printing variant chosen by flag 1, PrinterClose, the engine's messages to `messages`;
// false when any of them failed.
bool print_job(const kvfile::Medium& medium, const kvfile::Image& image, std::ostream& printer,
               std::ostream& messages) {
  kvfile::PrintJob job(printer, messages);
  medium.set_up(job);
  if (kvfile::PrinterOpen(job) != 0) {
    messages << "PrinterOpen failed\n";
    return false;
  }
  const int printed =
      kvfile::printer_flag(job, 1) ? print_raster_lines(job, image) : print_column_bands(job, image);
  const int closed = kvfile::PrinterClose(job);
  return printed == 0 && closed == 0;
}

// The extension of the printer streams that -d names: the page description's, or a printer's.
const char* extension_of(const kvfile::Medium& medium) {
  return std::string_view(medium.name).starts_with("Postscript") ? "ps" : "prn";
}

// The error of a dump that did not load. rfprint's messages of a dump that is not a whole raster file name
// no file (a read error does).
kvfile::Error dump_error(kvfile::Load status, const std::string& input_name) {
  kvfile::Error error = kvfile::load_error(status, input_name);
  if (error.kind != kvfile::ErrorKind::kFailure) return error;
  return kvfile::Error{std::string(error.bare()), error.kind, {}};
}

// One print (or the screen display) of the input to the printer stream, as named, its failure reported
// on the frame: the exit status.
int print_one(const kvframe::Frame& frame, const Host& host, const kvfile::Medium& medium,
              const std::vector<std::string>& files, std::istream& in, std::ostream& out) {
  const std::string input_name = files.size() > 0 ? files[0] : std::string();
  const std::string output_name = files.size() > 1 ? files[1] : std::string();
  kvframe::Input input(input_name, files.size() > 0, in);
  // The screen writes no printer byte, and never opens the printer stream.
  kvframe::Output printer(output_name, files.size() > 1 && medium.set_up != nullptr, out);
  return frame.guard(input.name(), [&] {
    if (!input.open()) kvfile::fail_on(input.name(), "cannot open", kvfile::ErrorKind::kOpen);
    // Writing the printer stream over the input (under any of its names) would destroy the dump.
    if (printer.to_file() && kvframe::same_file(input_name, output_name)) {
      kvfile::fail_on(output_name, "cannot open", kvfile::ErrorKind::kOpen);
    }

    kvfile::Image image;
    const kvfile::Load loaded = kvfile::load_raster(input.stream(), false, nullptr, image);
    if (loaded != kvfile::Load::kOk) throw dump_error(loaded, input.name());
    // The printer stream is created only for a dump that has been read whole, so that a run that fails
    // on its input leaves the file named as the output as it was.
    if (!printer.open()) kvfile::fail_on(output_name, "cannot open", kvfile::ErrorKind::kOpen);
    // The engine and the screen say what goes wrong as they work: their messages are the error of a job
    // that fails.
    std::ostringstream messages;
    const bool done = medium.set_up == nullptr ? show_screen(image, messages, host.presenter) == 0
                                               : print_job(medium, image, printer.stream(), messages);
    std::string said = messages.str();
    if (!done) {
      if (said.ends_with('\n')) said.pop_back();
      throw kvfile::Error{std::move(said), kvfile::ErrorKind::kPrint, {}};
    }
    frame.write_err(said);
    if (printer.to_file() && !printer.close()) {
      kvfile::fail_on(output_name, "cannot close", kvfile::ErrorKind::kWrite);
    }
    return 0;
  });
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return run_with(Host{}, args, in, out, err);
}

int run_with(const Host& host, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  // Quiet only by a -q before the medium option (below), not by one after it.
  kvframe::Frame frame(kProgram, {args.begin(), args.begin() + (args.empty() ? 0 : 1)}, err);
  // Before the medium option: -q and -d<folder>.
  size_t at = 1;
  std::string folder;
  for (; at < args.size() && (args[at] == "-q" || (args[at].starts_with("-d") && args[at].size() > 2));
       ++at) {
    if (args[at] == "-q") frame.set_quiet();
    if (args[at].starts_with("-d")) folder = args[at].substr(2);
  }
  const int status = frame.guard(args.size() > at + 1 ? args[at + 1] : "<stdin>", [&] {
    const std::string usage = kvframe::with_argument(kUsage, frame.program_name());
    if (auto answered = kvframe::help_or_version(kProgram, args, usage, kHelp + media_list(), out)) {
      return *answered;
    }
    frame.set_usage(usage + "\n");
    frame.write_banner();
    if (args.size() <= at || args[at].rfind("-p", 0) != 0) throw kvfile::usage_error();
    const kvfile::Medium* medium = kvfile::find_medium(std::string_view(args[at]).substr(2));
    if (medium == nullptr) {
      // A medium it does not know: the usage line and the media.
      frame.set_usage(usage + "\n", usage + "\n" + media_list());
      throw kvfile::usage_error();
    }
    const std::vector<std::string> files(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
    // -q or -d<folder> after the medium would be taken for a file name: said so before anything is opened.
    for (const std::string& file : files) {
      if (file == "-q" || (file.starts_with("-d") && file.size() > 2)) {
        throw kvfile::usage_error(kvframe::with_argument(kOptionAfterMedium, file));
      }
    }
    if (!folder.empty()) {
      // Many dumps, the options parsed once, each printer stream into the folder; the screen shows one
      // dump at a time.
      if (medium->set_up == nullptr) throw kvfile::usage_error();
      return kvframe::run_each(
          frame, folder, files, extension_of(*medium),
          [&](const kvframe::Frame& file, const std::string& input, const std::string& output) {
            return print_one(file, host, *medium, {input, output}, in, out);
          });
    }
    // Too many file names are refused before anything is opened: a mistyped command line must not
    // empty the file named as the output.
    if (files.size() > 2) throw kvfile::usage_error();
    if (files.size() < 2 && medium->set_up != nullptr && kvframe::is_terminal(out)) {
      throw kvfile::Error{kvframe::terminal_refusal()};
    }
    return print_one(frame, host, *medium, files, in, out);
  });
  out.flush();
  err.flush();
  return status;
}

}  // namespace rfprint

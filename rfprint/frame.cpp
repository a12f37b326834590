// The print frame: banner, command line, the input and the printer stream, the load of the raster file,
// and either the screen display or the print job.
#include "frame/frame.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "raster/raster.h"
#include "rfprint/bit_image.h"
#include "rfprint/printer_table.h"
#include "rfprint/rfprint.h"
#include "rfprint/screen.h"

namespace rfprint {

namespace {

constexpr int kStatusFatal = 255;  // usage, file and load errors
constexpr int kStatusFailed = 1;   // a print job that failed

constexpr kvframe::Program kProgram = {
    "rfprint", "1.0", "KV6040/KV6045 - Raster File Print Utility, Version 1.0",
    "Screen dumps of the KV6040/KV6045 logic analyzers, printed from Linux.", kStatusFatal};
constexpr const char* kUsage = "Usage : %s -p<medium> [ifname [ofname]]";
// --help: the usage line, then this and the media listing.
constexpr const char* kHelp =
    "  -p<medium>  the printer to print for (one of the media below), or Screen to show the dump in a "
    "window\n"
    "  ifname      the raster file (default: standard input)\n"
    "  ofname      the printer stream (default: standard output)\n"
    "  --help      shows this help\n"
    "  --version   shows the program's name line, its version and the package's\n";
constexpr const char* kListHead = "<medium> could be :";
// As wide as the head and its blank, so that the names stand in one column.
constexpr const char* kListIndent = "                    ";

std::string media_list() {
  const auto list = media();
  std::string text = std::string(kListHead) + " " + list[0].name + "\n";
  for (size_t i = 1; i < list.size(); ++i) text += std::string(kListIndent) + list[i].name + "\n";
  return text + "\n";
}

// PrinterOpen, the printing variant chosen by flag 1, PrinterClose. 0, or 1 when any of them failed.
int print_job(const Medium& medium, const raster::Image& image, std::ostream& printer, std::ostream& err) {
  printer_attach(printer, err);
  medium.set_up();
  if (PrinterOpen() != 0) {
    err << "PrinterOpen failed\n";
    return kStatusFailed;
  }
  const int printed = printer_flag(1) ? print_raster_lines(image) : print_column_bands(image);
  const int closed = PrinterClose();
  return printed == 0 && closed == 0 ? 0 : kStatusFailed;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  kvframe::Frame frame(kProgram, args, err);
  const std::string usage = kvframe::with_argument(kUsage, frame.program_name());
  if (auto answered = kvframe::help_or_version(kProgram, args, usage, kHelp + media_list(), out)) {
    return *answered;
  }
  std::unique_ptr<kvframe::Input> input;
  std::unique_ptr<kvframe::Output> printer;
  const int status = frame.guard(args.size() > 2 ? args[2] : "<stdin>", [&] {
    frame.write_banner();
    if (args.size() < 2 || args[1].rfind("-p", 0) != 0) frame.fatal(usage);
    const Medium* medium = find_medium(std::string_view(args[1]).substr(2));
    if (medium == nullptr) frame.fatal(usage, media_list());

    // Too many file names are refused before anything is opened: a mistyped command line must not
    // empty the file named as the output.
    if (args.size() > 4) frame.fatal(usage);
    input = std::make_unique<kvframe::Input>(args.size() > 2 ? args[2] : std::string(), in);
    if (!input->open()) frame.fatal(input->name() + " : cannot open");
    printer = std::make_unique<kvframe::Output>(args.size() > 3 ? args[3] : std::string(), out);
    // Creating the printer stream over the input (under any of its names) would empty the dump before
    // it is read.
    if (printer->to_file() && kvframe::same_file(args[2], args[3])) frame.fatal(args[3] + " : cannot open");
    if (!printer->open()) frame.fatal(args[3] + " : cannot open");

    raster::Image image;
    if (!raster::load_raster(input->stream(), err, image, input->name())) throw kvframe::Exit{kStatusFatal};
    int result = 0;
    if (medium->set_up == nullptr) {
      result = show_screen(image, err);
    } else {
      result = print_job(*medium, image, printer->stream(), err);
    }
    if (printer->to_file() && !printer->close() && result == 0) {
      err << args[3] << " : cannot close\n";
      result = kStatusFailed;
    }
    return result;
  });
  out.flush();
  err.flush();
  return status;
}

}  // namespace rfprint

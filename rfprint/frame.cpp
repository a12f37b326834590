// The print frame: banner, command line, the input and the printer stream, the load of the raster file,
// and either the screen display or the print job.
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <system_error>

#include "package_version.h"
#include "raster/raster.h"
#include "rfprint/bit_image.h"
#include "rfprint/printer_table.h"
#include "rfprint/rfprint.h"
#include "rfprint/screen.h"

namespace rfprint {

namespace {

constexpr const char* kBanner = "KV6040/KV6045 - Raster File Print Utility, Version 1.0\n";
constexpr const char* kNotice = "Screen dumps of the KV6040/KV6045 logic analyzers, printed from Linux.\n";
constexpr const char* kUsage = "Usage : %s -p<medium> [ifname [ofname]]";
// --help: the usage line, then this and the media listing.
constexpr const char* kHelp =
    "  -p<medium>  the printer to print for (one of the media below), or Screen to show the dump in a "
    "window\n"
    "  ifname      the raster file (default: standard input)\n"
    "  ofname      the printer stream (default: standard output)\n"
    "  --help      shows this help\n"
    "  --version   shows the program's name line, its version and the package's\n";
// --version: the name line, then this.
constexpr const char* kVersion = "rfprint 1.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";
constexpr const char* kListHead = "<medium> could be :";
// As wide as the head and its blank, so that the names stand in one column.
constexpr const char* kListIndent = "                    ";

constexpr int kStatusFatal = 255;  // usage, file and load errors
constexpr int kStatusFailed = 1;   // a print job that failed

// Thrown by fatal and caught by run: the one way a run ends early.
struct Exit {
  int status;
};

std::ostream* g_err = nullptr;

// The format with its one "%s" replaced by the argument.
std::string with_argument(const char* format, const std::string& argument) {
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

void write_media_list(std::ostream& os) {
  const auto list = media();
  os << kListHead << " " << list[0].name << "\n";
  for (size_t i = 1; i < list.size(); ++i) os << kListIndent << list[i].name << "\n";
  os << "\n";
}

[[noreturn]] void fatal(bool with_list, const char* format, const std::string& argument) {
  *g_err << with_argument(format, argument) << "\n";
  if (with_list) write_media_list(*g_err);
  throw Exit{kStatusFatal};
}

bool is_directory(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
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
  g_err = &err;
  const std::string program = args.empty() ? "rfprint" : args[0];
  std::ifstream in_file;
  std::ofstream out_file;
  int status = 0;
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    if (args[1] == "--help") {
      out << with_argument(kUsage, program) << "\n" << kHelp;
      write_media_list(out);
    } else {
      out << kBanner << kVersion;
    }
    out.flush();
    return out ? 0 : 1;
  }
  try {
    err << kBanner << kNotice;
    if (args.size() < 2 || args[1].rfind("-p", 0) != 0) fatal(false, kUsage, program);
    const Medium* medium = find_medium(std::string_view(args[1]).substr(2));
    if (medium == nullptr) fatal(true, kUsage, program);

    // Too many file names are refused before anything is opened: a mistyped command line must not
    // empty the file named as the output.
    if (args.size() > 4) fatal(false, kUsage, program);
    std::istream* input = &in;
    if (args.size() > 2) {
      // A directory opens as a file here but cannot be read: it cannot be opened as an input.
      if (!is_directory(args[2])) in_file.open(args[2], std::ios::in | std::ios::binary);
      if (!in_file.is_open()) fatal(false, "%s : cannot open", args[2]);
      input = &in_file;
    }
    // Writing the printer stream over the input (under any of its names) would destroy the dump.
    const bool to_file = args.size() > 3 && medium->set_up != nullptr;
    if (to_file && same_file(args[2], args[3])) fatal(false, "%s : cannot open", args[3]);

    raster::Image image;
    if (!raster::load_raster(*input, err, image, args.size() > 2 ? args[2] : "<stdin>")) {
      throw Exit{kStatusFatal};
    }
    // The printer stream is created only for a dump that has been read whole, so that a run that fails
    // on its input leaves the file named as the output as it was; the screen writes no printer byte, and
    // never opens it.
    std::ostream* printer = &out;
    if (to_file) {
      out_file.open(args[3], std::ios::out | std::ios::trunc | std::ios::binary);
      if (!out_file) fatal(false, "%s : cannot open", args[3]);
      printer = &out_file;
    }
    if (medium->set_up == nullptr) {
      status = show_screen(image, err);
    } else {
      status = print_job(*medium, image, *printer, err);
    }
    if (out_file.is_open()) {
      out_file.close();
      if (!out_file && status == 0) {
        err << args[3] << " : cannot close\n";
        status = kStatusFailed;
      }
    }
  } catch (const Exit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    err << "Not enough memory\n";
    status = kStatusFatal;
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace rfprint

// The program frame: banner, command line, loading the raster file, the output and the one writer of the
// chosen format, the exit status.
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <system_error>

#include "package_version.h"
#include "raster/raster.h"
#include "rfconv/conversion.h"
#include "rfconv/rfconv.h"

namespace rfconv {

namespace {

constexpr const char* kBanner = "KV6040/KV6045 - Raster File Conversion Utility, Version 2.0\n";
constexpr const char* kNotice = "Screen dumps of the KV6040/KV6045 logic analyzers, converted for Linux.\n";
constexpr const char* kUsage = "Usage : %s [-b<w>[:<h>]] [-c<i>=<R>:<G>:<B>] [-fg|-fc|-fp|-fs|-fn] [-i] %s";
constexpr const char* kUsageRest = "[-p<cv>=<i>] [-r] [-s<w>[:<h>]] [ifname [ofname]]";
// --help: the usage line, then this.
constexpr const char* kHelp =
    "  -b<w>[:<h>]            border: w columns (0-9) at each side, h rows (1-9) at the top and bottom\n"
    "  -c<i>=<R>:<G>:<B>      colour of output value i (0-255): red, green, blue (0-255 each; :<G> and :<B>"
    " may be left out)\n"
    "  -fg|-fc|-fp|-fs|-fn    output format: GIF 87a (default), raster file, PCX 5, Sun raster, PNG\n"
    "  -i                     inverts the grey levels: pixel map entries 0 and 3, 1 and 2 exchanged\n"
    "  -p<cv>=<i>             raster pixel value cv (0-3) becomes output value i (0-255)\n"
    "  -r                     turns the picture a quarter turn clockwise\n"
    "  -s<w>[:<h>]            every pixel becomes a block w wide and h high (1-9)\n"
    "  ifname                 the raster file (default: standard input)\n"
    "  ofname                 the image (default: standard output)\n"
    "  --help                 shows this help\n"
    "  --version              shows the program's name line, its version and the package's\n";
// --version: the name line, then this.
constexpr const char* kVersion = "rfconv 2.0 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";

// The output formats, by the letter of the -f option.
constexpr Writer kWriters[] = {
    {'s', write_sun, sun_check, nullptr},       {'g', write_gif, gif_check, nullptr},
    {'c', write_raster, raster_check, nullptr}, {'p', write_pcx, pcx_check, nullptr},
    {'n', write_png, png_check, load_png},
};

// Thrown by fatal and caught by run: the one way a run ends early.
struct Exit {
  int status;
};

// What fatal needs: where messages go and the name for the usage line.
struct Frame {
  std::ostream* err = nullptr;
  std::string program_name;
};
Frame frame;

void write_err(const std::string& text) {
  frame.err->write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The whole text, however long (a message names a file, and file names have no set length).
__attribute__((format(printf, 1, 0))) std::string format_text(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  std::string text;
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

__attribute__((format(printf, 1, 2))) std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  return text;
}

// Loads the raster file named on the command line, or standard input, turned if asked.
void load(const Conversion& conv, std::istream& std_in, raster::Image& image) {
  std::ifstream file;
  std::istream* in = &std_in;
  if (!conv.input_name.empty()) {
    // A directory opens as a file here but cannot be read: it cannot be opened as an input.
    std::error_code ec;
    if (!std::filesystem::is_directory(conv.input_name, ec)) {
      file.open(conv.input_name, std::ios::in | std::ios::binary);
    }
    if (!file.is_open()) fatal(false, "%s : Cannot open", conv.input_name.c_str());
    in = &file;
  }
  const std::string name = conv.input_name.empty() ? "<stdin>" : conv.input_name;
  raster::Load status = raster::load_raster(*in, conv.rotate, frame.err, image);
  if (status != raster::Load::kOk) {
    // The loader's messages name the input where they have a "%s".
    std::string message = raster::load_message(status, true);
    if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, name);
    fatal(false, "%s", message.c_str());
  }
}

}  // namespace

const Writer* find_writer(char letter) {
  for (const Writer& row : kWriters) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

void fatal(bool usage, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  write_err(text + "\n");
  if (usage) write_err(format_text(kUsage, frame.program_name.c_str(), kUsageRest) + "\n");
  throw Exit{1};
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  frame = Frame{&err, args.empty() ? "rfconv" : args[0]};
  std::ofstream out_file;
  bool created = false;  // the output file did not exist before this run made it
  std::unique_ptr<ByteSink> sink;
  int status = 0;
  std::string output_name;
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    out << (args[1] == "--help" ? format_text(kUsage, frame.program_name.c_str(), kUsageRest) + "\n" + kHelp
                                : std::string(kBanner) + kVersion);
    out.flush();
    return out ? 0 : 1;
  }
  try {
    write_err(kBanner);
    write_err(kNotice);
    Conversion conv;
    std::vector<std::string> files = parse_command_line(args, conv);
    if (files.size() > 2) fatal(false, kUsage, frame.program_name.c_str(), kUsageRest);
    if (files.size() >= 1) conv.input_name = files[0];
    if (files.size() >= 2) conv.output_name = files[1];
    output_name = conv.output_name;

    raster::Image image;
    load(conv, in, image);
    const OutputImage output(image, conv.pixel_map, conv.scale);
    const Writer* writer = find_writer(conv.format);
    // Every error that the header and the options decide ends the run here, before the output is made:
    // a file named as the output stays as it was.
    if (const char* refused = writer->check(output)) fatal(false, "%s", refused);
    if (writer->load != nullptr) writer->load();

    std::ostream* os = &out;
    if (!conv.output_name.empty()) {
      // Anything under that name, a link too, was there before.
      std::error_code ec;
      created = !std::filesystem::exists(std::filesystem::symlink_status(conv.output_name, ec));
      out_file.open(conv.output_name, std::ios::out | std::ios::binary | std::ios::trunc);
      if (!out_file) {
        created = false;
        fatal(false, "%s : Cannot create", conv.output_name.c_str());
      }
      os = &out_file;
    }
    sink = std::make_unique<ByteSink>(*os);
    writer->write(output, conv.colour_map, *sink, err);

    // The one close of the output: every byte handed over, the file closed.
    sink->flush();
    sink.reset();
    if (out_file.is_open()) {
      out_file.close();
      if (!out_file) status = 255;
    } else {
      out.flush();
      if (!out) status = 255;
    }
    // A failed close is no silent failure: the image is incomplete, and the user is told so.
    if (status == 255) {
      write_err((conv.output_name.empty() ? std::string("<stdout>") : conv.output_name) + " : Write error\n");
    }
  } catch (const Exit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the loader's own checks (the buffers, the LZW table): as fatal reports it.
    write_err("Not enough memory\n");
    status = 1;
  }
  if (sink) sink->flush();
  if (out_file.is_open()) out_file.close();
  if (status != 0 && created) {
    // A cut image would pass for a whole one: a file that this run created does not stay. A device, or a
    // file that was there before, is left alone with what the writer wrote so far.
    std::error_code ec;
    if (std::filesystem::is_regular_file(output_name, ec)) std::filesystem::remove(output_name, ec);
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace rfconv

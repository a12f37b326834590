// The program frame: banner, command line, the input and the output, the column headings, and the walk
// over the four sections in file order with the listing writer as its consumer.
#include "frame/frame.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <system_error>

#include "mfprint/listing.h"
#include "mfprint/mfprint.h"
#include "mfprint/sections.h"
#include "package_version.h"

namespace mfprint {

namespace {

constexpr const char* kBanner = "KV6040/KV6045 - Measurement File Print Utility, Version 2.01\n";
constexpr const char* kNotice = "Linux edition, free to copy and use.\n";
constexpr const char* kUsage = "Usage : %s [-p[h|[n]|[r]|s]] [ifname [ofname]]\n";
// --help: the usage line, then this.
constexpr const char* kHelp =
    "  -p[h|[n]|[r]|s]  sections to list: h file header, n new and r reference measurement, s settings;"
    " -p alone: all four; no -p: the header\n"
    "  -d<folder>       every file name is an input; each listing goes into the folder as <base name>.txt\n"
    "  -q               quiet: no banner\n"
    "  ifname           the measurement file (default: standard input)\n"
    "  ofname           the listing (default: standard output)\n"
    "  --help           shows this help\n"
    "  --version        shows the program's name line, its version and the package's\n";
// --version: the name line, then this.
constexpr const char* kVersion = "mfprint 2.01 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";

constexpr kvframe::Program kProgram = {"mfprint", "2.01", "", "", 1};  // for a run over many files

// The -p option's letters and the sections they select.
struct SectionLetter {
  char letter;
  Section section;
};
constexpr SectionLetter kSectionLetters[] = {
    {'h', kHeader}, {'n', kNewMeas}, {'r', kRefMeas}, {'s', kSettings}};

// Thrown to end the run: the exit status (the message has been written).
struct Exit {
  int status;
};

// A bad command line: the message and whether the usage line follows it.
struct CommandLineError {
  std::string message;
  bool usage;
};

// The usage line with the program name, ending in a newline.
std::string usage_line(const std::string& program_name) {
  std::string line = kUsage;
  line.replace(line.find("%s"), 2, program_name);
  return line;
}

unsigned section_of(char letter) {
  for (const SectionLetter& row : kSectionLetters) {
    if (row.letter == letter) return row.section;
  }
  return 0;
}

// Options first: every argument from the first on that begins with '-', up to the first that does not;
// that one and all after it are file names. Returns the selection and leaves the file names in `files`.
unsigned parse_command_line(const std::vector<std::string>& args, const std::string& program_name,
                            std::vector<std::string>& files) {
  unsigned selection = 0;
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with('-'); ++i) {
    const std::string& option = args[i];
    if (option == "-q" || (option.starts_with("-d") && option.size() > 2)) continue;  // the frame's
    if (option.size() < 2 || option[1] != 'p') throw CommandLineError{option + " : Unknown option", true};
    unsigned letters = option.size() == 2 ? kAllSections : 0;
    for (size_t k = 2; k < option.size(); ++k) {
      unsigned section = section_of(option[k]);
      if (section == 0) throw CommandLineError{option + " : Invalid option", true};
      letters |= section;
    }
    selection |= letters;
  }
  files.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  if (files.size() > 2) throw CommandLineError{usage_line(program_name), false};
  return selection == 0 ? unsigned{kHeader} : selection;
}

}  // namespace

bool is_directory(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

void list_sections(Walk& w) {
  list_file_header(w);
  list_measurement(w, Measurement::kNew);
  list_measurement(w, Measurement::kRef);
  list_settings(w);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string program_name = args.empty() ? "mfprint" : args[0];
  const auto write_err = [&err](const std::string& text) {
    err.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    out << (args[1] == "--help" ? usage_line(program_name) + kHelp : std::string(kBanner) + kVersion);
    out.flush();
    return out ? 0 : 1;
  }
  std::ifstream in_file;
  std::ofstream out_file;
  std::ostream* output = nullptr;
  std::optional<Listing> listing;
  std::string input_name = "<stdin>";
  int status = 0;
  // The listing so far goes out before a message; a write error then is not reported.
  const auto flush_listing = [&](bool end_line) {
    if (!listing) return;
    try {
      if (end_line) listing->end_line();
    } catch (const Fatal&) {
    }
    listing->flush();
  };
  const auto fail = [&](const std::string& message) {
    flush_listing(false);
    write_err(message + "\n");
    throw Exit{1};
  };
  try {
    if (!kvframe::quiet_option(args)) {
      write_err(kBanner);
      write_err(kNotice);
    }
    std::vector<std::string> files;
    unsigned selection = 0;
    const bool many = kvframe::folder_option(args).has_value();
    // Many files: the options checked once, then a run of its own for each file.
    std::vector<std::string> options(args.begin(), args.begin() + (args.empty() ? 0 : 1));
    for (size_t i = 1; many && i < args.size() && args[i].starts_with('-'); ++i) options.push_back(args[i]);
    try {
      selection = parse_command_line(many ? options : args, program_name, files);
    } catch (const CommandLineError& e) {
      write_err(e.message + "\n");
      if (e.usage) write_err(usage_line(program_name) + "\n");
      throw Exit{1};
    }
    if (many) {
      kvframe::Frame frame(kProgram, args, err);
      frame.set_usage(usage_line(program_name));
      return kvframe::run_each(frame, args, "txt", run, in, out);
    }

    // The input is read as raw bytes, standard input as well.
    std::istream* input = &in;
    if (files.size() >= 1) {
      input_name = files[0];
      if (!is_directory(files[0])) in_file.open(files[0], std::ios::in | std::ios::binary);
      if (!in_file.is_open()) fail(input_name + " : Cannot open");
      input = &in_file;
    }

    // The listing is a text. Creating the output over the input would destroy the input before it is read.
    const std::string output_name = files.size() >= 2 ? files[1] : "<stdout>";
    output = &out;
    if (files.size() >= 2) {
      if (same_file(files[0], files[1])) fail(output_name + " : Cannot create");
      out_file.open(files[1], std::ios::out | std::ios::trunc);
      if (!out_file.is_open()) fail(output_name + " : Cannot create");
      output = &out_file;
    }

    listing.emplace(*output->rdbuf(), output_name);
    listing->headings();
    decode(*input->rdbuf(), input_name, selection, *listing);

    // A listing that did not reach its output (full disk, closed pipe) is a failure, not a success.
    in_file.close();
    bool written = listing->flush();
    output->flush();
    if (!written || !output->good()) fail(output_name + " : Write error");
    if (out_file.is_open()) {
      out_file.close();
      if (!out_file) fail(output_name + " : Write error");
    }
  } catch (const Exit& e) {
    status = e.status;
  } catch (const Fatal& e) {
    flush_listing(e.end_line);
    write_err(e.message + "\n");
    status = 1;
  } catch (const std::ios_base::failure&) {
    // The input's file buffer throws when a read fails (a bad sector, a directory on standard input): an
    // input error like the premature end, the listing so far kept.
    flush_listing(false);
    write_err(input_name + " : Read error\n");
    status = 1;
  } catch (const std::bad_alloc&) {
    flush_listing(false);
    write_err("Not enough memory\n");
    status = 1;
  }
  // What was listed up to a failure stays in the output.
  if (output != nullptr) output->flush();
  err.flush();
  return status;
}

}  // namespace mfprint

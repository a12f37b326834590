// The program frame: banner, command line, the input and the output, the column headings, and the walk
// over the four sections in file order with the listing writer as its consumer.
#include "programs/frame/frame.h"

#include <ios>
#include <istream>
#include <new>
#include <optional>
#include <ostream>

#include "kvfile/measurement/sections.h"
#include "kvfile/outputs/listing.h"
#include "programs/mfprint/mfprint.h"

namespace mfprint {

namespace {

constexpr kvframe::Program kProgram = {"mfprint", "2.01",
                                       "KV6040/KV6045 - Measurement File Print Utility, Version 2.01",
                                       "Linux edition, free to copy and use.", 1};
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

// The -p option's letters and the sections they select.
struct SectionLetter {
  char letter;
  Section section;
};
constexpr SectionLetter kSectionLetters[] = {
    {'h', kHeader}, {'n', kNewMeas}, {'r', kRefMeas}, {'s', kSettings}};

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

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  kvframe::Frame frame(kProgram, args, err);
  const std::string& program_name = frame.program_name();
  std::string usage = usage_line(program_name);
  usage.pop_back();  // the newline
  if (auto answered = kvframe::help_or_version(kProgram, args, usage, kHelp, out)) return *answered;
  frame.set_usage(usage_line(program_name) + "\n");
  std::optional<kvframe::Input> input;
  std::optional<kvframe::Output> output;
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
    frame.fatal(message);
  };
  try {
    frame.write_banner();
    std::vector<std::string> files;
    unsigned selection = 0;
    const bool many = kvframe::folder_option(args).has_value();
    // Many files: the options checked once, then a run of its own for each file.
    std::vector<std::string> options(args.begin(), args.begin() + (args.empty() ? 0 : 1));
    for (size_t i = 1; many && i < args.size() && args[i].starts_with('-'); ++i) options.push_back(args[i]);
    try {
      selection = parse_command_line(many ? options : args, program_name, files);
    } catch (const CommandLineError& e) {
      frame.fatal(e.message, e.usage ? frame.usage() : "");
    }
    if (many) return kvframe::run_each(frame, args, "txt", run, in, out);

    // The input is read as raw bytes, standard input as well.
    input.emplace(files.size() >= 1 ? files[0] : std::string(), files.size() >= 1, in);
    input_name = input->name();
    if (!input->open()) fail(input_name + " : Cannot open");

    // The listing is a text. Creating the output over the input would destroy the input before it is read.
    output.emplace(files.size() >= 2 ? files[1] : std::string(), files.size() >= 2, out);
    const std::string output_name = output->name();
    if (output->to_file() && kvframe::same_file(files[0], files[1])) fail(output_name + " : Cannot create");
    if (!output->open(std::ios::openmode{})) fail(output_name + " : Cannot create");

    listing.emplace(*output->stream().rdbuf(), output_name);
    listing->headings();
    decode(*input->stream().rdbuf(), input_name, selection, *listing);

    // A listing that did not reach its output (full disk, closed pipe) is a failure, not a success.
    input->close();
    const bool written = listing->flush();
    if (!output->close() || !written) fail(output_name + " : Write error");
  } catch (const kvframe::Exit& e) {
    status = e.status;
  } catch (const Fatal& e) {
    flush_listing(e.end_line);
    frame.write_err(e.message + "\n");
    status = 1;
  } catch (const std::ios_base::failure&) {
    // The input's file buffer throws when a read fails (a bad sector, a directory on standard input): an
    // input error like the premature end, the listing so far kept.
    flush_listing(false);
    frame.write_err(input_name + " : Read error\n");
    status = 1;
  } catch (const std::bad_alloc&) {
    flush_listing(false);
    frame.write_err("Not enough memory\n");
    status = 1;
  }
  // What was listed up to a failure stays in the output.
  if (output) output->stream().flush();
  err.flush();
  return status;
}

}  // namespace mfprint

// The program frame: banner, command line, the input and the output, the column headings, and the walk
// over the four sections in file order with the listing writer as its consumer.
#include "programs/frame/frame.h"

#include <ios>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kvfile/measurement/sections.h"
#include "kvfile/outputs/listing.h"
#include "programs/mfprint/mfprint.h"

namespace mfprint {

constexpr kvframe::Program kProgram = {
    .name = "mfprint",
    .version = "2.01",
    .banner = "KV6040/KV6045 - Measurement File Print Utility, Version 2.01",
    .notice = "Linux edition, free to copy and use.",
    .error_status = 1,
    .write_status = 1,
    .print_status = 1,
};

namespace {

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
  kvfile::Section section;
};
constexpr SectionLetter kSectionLetters[] = {
    {'h', kvfile::kHeader}, {'n', kvfile::kNewMeas}, {'r', kvfile::kRefMeas}, {'s', kvfile::kSettings}};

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
// that one and all after it are file names. Returns the selection and leaves the file names in `files`;
// a bad option is a usage error.
unsigned parse_command_line(const std::vector<std::string>& args, std::vector<std::string>& files) {
  unsigned selection = 0;
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with('-'); ++i) {
    const std::string& option = args[i];
    if (option == "-q" || (option.starts_with("-d") && option.size() > 2)) continue;  // the frame's
    if (option.size() < 2 || option[1] != 'p') throw kvfile::usage_error(option + " : Unknown option");
    unsigned letters = option.size() == 2 ? kvfile::kAllSections : 0;
    for (size_t k = 2; k < option.size(); ++k) {
      unsigned section = section_of(option[k]);
      if (section == 0) throw kvfile::usage_error(option + " : Invalid option");
      letters |= section;
    }
    selection |= letters;
  }
  files.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  return selection == 0 ? unsigned{kvfile::kHeader} : selection;
}

// One listing of the sections selected, from the input to the output that `files` name (none: standard
// input and output), its failure reported on the frame: the exit status.
int list(const kvframe::Frame& frame, unsigned selection, const std::vector<std::string>& files,
         std::istream& in, std::ostream& out) {
  std::optional<kvframe::Input> input;
  std::optional<kvframe::Output> output;
  std::optional<kvfile::Listing> listing;
  std::string input_name = "<stdin>";
  const int status = frame.guard(
      input_name,
      [&] {
        // The input is read as raw bytes, standard input as well.
        input.emplace(files.size() >= 1 ? files[0] : std::string(), files.size() >= 1, in);
        input_name = input->name();
        if (!input->open()) kvfile::fail_on(input_name, "Cannot open", kvfile::ErrorKind::kOpen);

        // The listing is a text. Creating the output over the input would destroy the input before it is
        // read.
        output.emplace(files.size() >= 2 ? files[1] : std::string(), files.size() >= 2, out);
        const std::string output_name = output->name();
        if (output->to_file() && kvframe::same_file(files[0], files[1])) {
          kvfile::fail_on(output_name, "Cannot create", kvfile::ErrorKind::kOpen);
        }
        if (!output->open(std::ios::openmode{})) {
          kvfile::fail_on(output_name, "Cannot create", kvfile::ErrorKind::kOpen);
        }

        listing.emplace(*output->stream().rdbuf(), output_name);
        listing->headings();
        kvfile::decode(*input->stream().rdbuf(), input_name, selection, *listing);

        // A listing that did not reach its output (full disk, closed pipe) is a failure, not a success.
        input->close();
        const bool written = listing->flush();
        if (!output->close() || !written) {
          kvfile::fail_on(output_name, "Write error", kvfile::ErrorKind::kWrite);
        }
        return 0;
      },
      // Before the message the listing so far goes out, whatever ended the run (a failed read of the
      // input too), its line ended first when the walk had reported the field the message concerns
      // whole; a write error then is not reported.
      [&](const kvfile::Error& e) {
        if (!listing) return;
        try {
          if (e.end_line) listing->end_line();
        } catch (const kvfile::Error&) {
        }
        listing->flush();
      });
  // What was listed up to a failure stays in the output.
  if (output) output->stream().flush();
  return status;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  kvframe::Frame frame(kProgram, args, err);
  const std::string& program_name = frame.program_name();
  const int status = frame.guard("<stdin>", [&] {
    std::string usage = usage_line(program_name);
    usage.pop_back();  // the newline
    if (auto answered = kvframe::help_or_version(kProgram, args, usage, kHelp, out)) return *answered;
    frame.set_usage(usage_line(program_name) + "\n");
    frame.write_banner();
    std::vector<std::string> files;
    const unsigned selection = parse_command_line(args, files);
    if (std::optional<std::string> folder = kvframe::folder_option(args)) {
      // Many files, the options parsed once: each listing into the folder.
      return kvframe::run_each(
          frame, *folder, files, "txt",
          [&](const kvframe::Frame& file, const std::string& input, const std::string& output) {
            return list(file, selection, {input, output}, in, out);
          });
    }
    if (files.size() > 2) throw kvfile::usage_error();
    return list(frame, selection, files, in, out);
  });
  err.flush();
  return status;
}

}  // namespace mfprint

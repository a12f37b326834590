// The program frame: banner, command line, the input and the output, the column headings and the four
// section listings in file order. Also the fatal-error routine and the section protocol that the
// measurements and the settings follow.
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <new>
#include <ostream>
#include <system_error>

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
    "  ifname           the measurement file (default: standard input)\n"
    "  ofname           the listing (default: standard output)\n"
    "  --help           shows this help\n"
    "  --version        shows the program's name line, its version and the package's\n";
// --version: the name line, then this.
constexpr const char* kVersion = "mfprint 2.01 (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";

// The -p option's letters and the sections they select.
struct SectionLetter {
  char letter;
  Section section;
};
constexpr SectionLetter kSectionLetters[] = {
    {'h', kHeader}, {'n', kNewMeas}, {'r', kRefMeas}, {'s', kSettings}};
constexpr unsigned kAllSections = kHeader | kNewMeas | kRefMeas | kSettings;

void write_err(const std::string& text) {
  g.err->write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The usage line with the program name, ending in a newline.
std::string usage_line() {
  std::string line = kUsage;
  line.replace(line.find("%s"), 2, g.program_name);
  return line;
}

unsigned section_of(char letter) {
  for (const SectionLetter& row : kSectionLetters) {
    if (row.letter == letter) return row.section;
  }
  return 0;
}

// Options first: every argument from the first on that begins with '-', up to the first that does not;
// that one and all after it are file names. Returns the file names.
std::vector<std::string> parse_command_line(const std::vector<std::string>& args) {
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with('-'); ++i) {
    const std::string& option = args[i];
    if (option.size() < 2 || option[1] != 'p') fatal(true, "%s : Unknown option", option.c_str());
    unsigned letters = option.size() == 2 ? kAllSections : 0;
    for (size_t k = 2; k < option.size(); ++k) {
      unsigned section = section_of(option[k]);
      if (section == 0) fatal(true, "%s : Invalid option", option.c_str());
      letters |= section;
    }
    g.selection |= letters;
  }
  std::vector<std::string> files(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())),
                                 args.end());
  if (files.size() > 2) fatal(false, "%s", usage_line().c_str());
  if (g.selection == 0) g.selection = kHeader;
  return files;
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

void fatal(bool usage, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  flush_listing();  // the listing so far goes out before the message; a write error now is not reported
  write_err(text + "\n");
  if (usage) write_err(usage_line() + "\n");
  throw Exit{1};
}

bool enter_section(Section section, uint32_t offset, const char* title, void (*write_empty)()) {
  if ((g.selection & section) == 0) return false;
  g.output_on = true;
  if (offset != 0) skip_to(offset);
  set_depth(0);
  push_name("%s", title);
  if (offset == 0) {
    write_empty();
    return false;
  }
  return true;
}

void list_sections() {
  list_file_header();
  list_measurement(Measurement::kNew);
  list_measurement(Measurement::kRef);
  list_settings();
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  g = State{};
  g.program_name = args.empty() ? "mfprint" : args[0];
  g.err = &err;
  std::ifstream in_file;
  std::ofstream out_file;
  int status = 0;
  // --help and --version answer on the standard output, each only as the one argument.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "--version")) {
    out << (args[1] == "--help" ? usage_line() + kHelp : std::string(kBanner) + kVersion);
    out.flush();
    g.err = nullptr;
    return out ? 0 : 1;
  }
  try {
    write_err(kBanner);
    write_err(kNotice);
    std::vector<std::string> files = parse_command_line(args);

    // The input is read as raw bytes, standard input as well.
    g.input_name = files.size() >= 1 ? files[0] : "<stdin>";
    g.in = &in;
    if (files.size() >= 1) {
      if (!is_directory(files[0])) in_file.open(files[0], std::ios::in | std::ios::binary);
      if (!in_file.is_open()) fatal(false, "%s : Cannot open", g.input_name.c_str());
      g.in = &in_file;
    }
    g.offset = 0;

    // The listing is a text. Creating the output over the input would destroy the input before it is read.
    g.output_name = files.size() >= 2 ? files[1] : "<stdout>";
    g.out = &out;
    if (files.size() >= 2) {
      if (same_file(files[0], files[1])) fatal(false, "%s : Cannot create", g.output_name.c_str());
      out_file.open(files[1], std::ios::out | std::ios::trunc);
      if (!out_file.is_open()) fatal(false, "%s : Cannot create", g.output_name.c_str());
      g.out = &out_file;
    }

    put_at(0, "Offset");
    put_at(7, "Field-Name");
    put_at(28, "Contents");
    put_at(46, "--> Interpretation");
    put_at(0, "\n");

    list_sections();

    // A listing that did not reach its output (full disk, closed pipe) is a failure, not a success.
    in_file.close();
    bool written = flush_listing();
    g.out->flush();
    if (!written || !g.out->good()) fatal(false, "%s : Write error", g.output_name.c_str());
    if (out_file.is_open()) {
      out_file.close();
      if (!out_file) fatal(false, "%s : Write error", g.output_name.c_str());
    }
  } catch (const Exit& e) {
    status = e.status;
  } catch (const std::ios_base::failure&) {
    // The input's file buffer throws when a read fails (a bad sector, a directory on standard input): an
    // input error like the premature end, the listing so far kept.
    flush_listing();
    write_err(g.input_name + " : Read error\n");
    status = 1;
  } catch (const std::bad_alloc&) {
    flush_listing();
    write_err("Not enough memory\n");
    status = 1;
  }
  // What was listed up to a failure stays in the output.
  if (g.out != nullptr) g.out->flush();
  err.flush();
  g.in = nullptr;  // the streams end with this call
  g.out = nullptr;
  g.err = nullptr;
  return status;
}

}  // namespace mfprint

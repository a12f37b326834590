// The program frame: banner, command line, the input and the output, the column headings and the four
// section listings in file order.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

#include "mfprint/mfprint.h"
#include "mfprint/sections.h"

namespace mfprint {

namespace {

constexpr const char* kBanner = "KV6040/KV6045 - Measurement File Print Utility, Version 2.01\n";
constexpr const char* kNotice = "Measurement files of the KV6040/KV6045 logic analyzers, listed for Linux.\n";
constexpr const char* kUsage = "Usage : %s [-p[h|[n]|[r]|s]] [ifname [ofname]]\n";

// Thrown by fatal and caught by run: the one way a run ends early.
struct Exit {
  int status;
};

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

std::string format_text(const char* format, va_list args) {
  char buf[1024];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return {};
  return std::string(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

void write_usage() {
  char buf[1024];
  std::snprintf(buf, sizeof buf, kUsage, g.program_name.c_str());
  write_err(buf);
}

// Fails the run when the listing could not be written (full disk, closed pipe).
void check_output() {
  if (!g.out->good()) fatal(false, "%s : Write error", g.output_name.c_str());
}

void parse_command_line(const std::vector<std::string>& args, std::vector<std::string>& files) {
  size_t i = 1;
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[1] != 'p') fatal(true, "%s : Unknown option", a.c_str());
    unsigned letters = 0;
    for (size_t k = 2; k < a.size(); ++k) {
      unsigned found = 0;
      for (const SectionLetter& row : kSectionLetters) {
        if (row.letter == a[k]) found = row.section;
      }
      if (found == 0) fatal(true, "%s : Invalid option", a.c_str());
      letters |= found;
    }
    g.selection |= a.size() == 2 ? kAllSections : letters;
  }
  files.assign(args.begin() + static_cast<long>(std::min(i, args.size())), args.end());
  if (files.size() > 2) {
    write_usage();
    write_err("\n");
    throw Exit{1};
  }
  if (g.selection == 0) g.selection = kHeader;
}

}  // namespace

void fatal(bool usage, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  write_err(text + "\n");
  if (usage) {
    write_usage();
    write_err("\n");
  }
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

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  g = State{};
  g.program_name = args.empty() ? "mfprint" : args[0];
  g.err = &err;
  std::ifstream in_file;
  std::ofstream out_file;
  int status = 0;
  try {
    write_err(kBanner);
    write_err(kNotice);
    std::vector<std::string> files;
    parse_command_line(args, files);

    g.input_name = files.size() >= 1 ? files[0] : "<stdin>";
    g.output_name = files.size() >= 2 ? files[1] : "<stdout>";
    if (files.size() >= 1) {
      in_file.open(files[0], std::ios::in | std::ios::binary);
      if (!in_file) fatal(false, "%s : Cannot open", g.input_name.c_str());
      g.in = &in_file;
    } else {
      g.in = &in;
    }
    g.offset = 0;
    if (files.size() >= 2) {
      out_file.open(files[1], std::ios::out | std::ios::trunc);
      if (!out_file) fatal(false, "%s : Cannot create", g.output_name.c_str());
      g.out = &out_file;
    } else {
      g.out = &out;
    }

    put_at(0, "Offset");
    put_at(7, "Field-Name");
    put_at(28, "Contents");
    put_at(46, "--> Interpretation");
    put_at(0, "\n");

    list_file_header();
    check_output();
    list_measurement(Measurement::kNew);
    check_output();
    list_measurement(Measurement::kRef);
    check_output();
    list_settings();
    g.out->flush();
    check_output();
    if (out_file.is_open()) {
      out_file.close();
      if (!out_file) fatal(false, "%s : Write error", g.output_name.c_str());
    }
  } catch (const Exit& e) {
    status = e.status;
  }
  if (g.out != nullptr) g.out->flush();
  err.flush();
  return status;
}

}  // namespace mfprint

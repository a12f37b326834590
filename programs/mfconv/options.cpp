// The command line: options first, then at most two file names.
//
//   -f<letter>       the output: a row of formats(), the VCD by default
//   -mn -mr -mb      the measurement: new (default), reference or both (with the formats that take both)
//   -kt -ks -kg      the samples: timing, state or glitch (default: the first kind the measurement holds)
//   -l               the labels as vectors too
//   -t<n><unit>      the sample period: an integer from 1 and ns, us, ms or s
//   -d<folder>       every file name is an input, each output into the folder
//   -q               no banner
#include "kvfile/error.h"
#include "kvfile/outputs/conversion.h"
#include "programs/mfconv/mfconv.h"

namespace mfconv {

namespace {

// Periods up to 10^12 units keep every time of 32767 samples well inside 64 bits.
constexpr uint64_t kMaxPeriod = 1000000000000;

constexpr const char* kUnits[] = {"ns", "us", "ms", "s"};

struct Choice {
  const char* option;
  void (*apply)(kvfile::Options&);
};
constexpr Choice kChoices[] = {
    {"-mn", [](kvfile::Options& o) { o.reference = o.both = false; }},
    {"-mr", [](kvfile::Options& o) { o.reference = true, o.both = false; }},
    {"-mb", [](kvfile::Options& o) { o.reference = false, o.both = true; }},
    {"-kt", [](kvfile::Options& o) { o.kind = 0; }},
    {"-ks", [](kvfile::Options& o) { o.kind = 1; }},
    {"-kg", [](kvfile::Options& o) { o.kind = 2; }},
    {"-l", [](kvfile::Options& o) { o.labels = true; }},
};

// "-t" and the rest: digits, then a unit.
bool parse_period(std::string_view text, kvfile::Options& options) {
  uint64_t n = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + static_cast<uint64_t>(text[i] - '0');
    if (n > kMaxPeriod) return false;
  }
  if (i == 0 || n == 0) return false;
  for (const char* unit : kUnits) {
    if (text.substr(i) == unit) {
      options.period = n;
      options.unit = unit;
      return true;
    }
  }
  return false;
}

}  // namespace

kvfile::Options parse_command_line(const std::vector<std::string>& args) {
  kvfile::Options options;
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with('-'); ++i) {
    const std::string& arg = args[i];
    if (arg == "-q") {
      options.quiet = true;
      continue;
    }
    if (arg.starts_with("-d") && arg.size() > 2) {
      options.folder = arg.substr(2);
      continue;
    }
    if (arg.size() < 2 || std::string_view("fmklt").find(arg[1]) == std::string_view::npos) {
      throw kvfile::usage_error(arg + " : Unknown option");
    }
    if (arg[1] == 't') {
      if (!parse_period(std::string_view(arg).substr(2), options)) {
        throw kvfile::usage_error(arg + " : Invalid period");
      }
      continue;
    }
    if (arg[1] == 'f' && arg.size() == 3 && kvfile::format_of(arg[2]) != nullptr) {
      options.format = arg[2];
      options.format_chosen = true;
      continue;
    }
    const Choice* choice = nullptr;
    for (const Choice& row : kChoices) {
      if (arg == row.option) choice = &row;
    }
    if (choice == nullptr) throw kvfile::usage_error(arg + " : Invalid option");
    choice->apply(options);
  }
  if (options.both && !kvfile::format_of(options.format)->takes_both) {
    throw kvfile::usage_error(std::string("-mb : Not with -f") + options.format);
  }
  options.files.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  if (options.files.size() > 2 && options.folder.empty()) throw kvfile::usage_error();
  return options;
}

}  // namespace mfconv

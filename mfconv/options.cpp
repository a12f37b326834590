// The command line: options first, then at most two file names.
//
//   -fv -fj          the output: VCD (default) or JSON
//   -mn -mr          the measurement: new (default) or reference
//   -kt -ks -kg      the samples: timing (default), state or glitch
//   -l               the labels as vectors too
//   -t<n><unit>      the sample period: an integer from 1 and ns, us, ms or s
#include "mfconv/conversion.h"

namespace mfconv {

namespace {

// Periods up to 10^12 units keep every time of 32767 samples well inside 64 bits.
constexpr uint64_t kMaxPeriod = 1000000000000;

constexpr const char* kUnits[] = {"ns", "us", "ms", "s"};

struct Choice {
  const char* option;
  void (*apply)(Options&);
};
constexpr Choice kChoices[] = {
    {"-fv", [](Options& o) { o.format = Format::kVcd; }},
    {"-fj", [](Options& o) { o.format = Format::kJson; }},
    {"-mn", [](Options& o) { o.reference = false; }},
    {"-mr", [](Options& o) { o.reference = true; }},
    {"-kt", [](Options& o) { o.kind = 0; }},
    {"-ks", [](Options& o) { o.kind = 1; }},
    {"-kg", [](Options& o) { o.kind = 2; }},
    {"-l", [](Options& o) { o.labels = true; }},
};

// "-t" and the rest: digits, then a unit.
bool parse_period(std::string_view text, Options& options) {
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

Options parse_command_line(const std::vector<std::string>& args) {
  Options options;
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with('-'); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || std::string_view("fmklt").find(arg[1]) == std::string_view::npos) {
      throw CommandLineError{arg + " : Unknown option", true};
    }
    if (arg[1] == 't') {
      if (!parse_period(std::string_view(arg).substr(2), options)) {
        throw CommandLineError{arg + " : Invalid period", true};
      }
      continue;
    }
    const Choice* choice = nullptr;
    for (const Choice& row : kChoices) {
      if (arg == row.option) choice = &row;
    }
    if (choice == nullptr) throw CommandLineError{arg + " : Invalid option", true};
    choice->apply(options);
  }
  options.files.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  if (options.files.size() > 2) throw CommandLineError{{}, true};
  return options;
}

}  // namespace mfconv

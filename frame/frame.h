// The frame that the four programs share: the guarded main, the banner, the usage line, --help and
// --version, the input and the output files, the one fatal path and its Exit, and the run over many
// inputs into one folder (-d). Each program keeps its own words: the frame is handed them.
#pragma once

#include <fstream>
#include <iosfwd>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvframe {

// A program's run: args[0] is the program name as invoked, then the command line; `in` and `out` stand
// for the standard input and output, `err` for the standard error stream. Returns the exit status.
using RunFn = int (*)(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);

// The program's main: a closed pipe is a write error (SIGPIPE ignored), and no exception ends the program
// unreported: what escapes the run ends it with its message and `error_status`.
int guarded_main(int argc, char* argv[], RunFn run, int error_status);

// What a program is called and how it fails.
struct Program {
  const char* name;     // its own name, for the version line ("rfconv")
  const char* version;  // its own version ("2.0")
  const char* banner;   // the banner's name line, without the newline
  const char* notice;   // the banner's second line, the maker's notice, without the newline
  int error_status;     // the status of a run that a fatal error ends
};

// Thrown by Frame::fatal and caught by Frame::guard: the one way a run ends early.
struct Exit {
  int status;
};

// Thrown by the logic of a run, which has no frame at hand (an option parser, a writer): the run's guard
// writes the message and a newline, with the usage line after it when `usage`, and ends the run with the
// error status, as Frame::fatal does.
struct Fatal {
  std::string message;
  bool usage = false;
};

// The format with its first "%s" replaced by the argument.
std::string with_argument(std::string_view format, std::string_view argument);

// The whole printf text, however long (a message names a file, and file names have no set length).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --help and --version, each only as the one argument, answered on `out`: --help with the usage line and
// `help`, --version with the name line and "<name> <version> (package <package> <version>)". The status
// when answered, else nothing.
std::optional<int> help_or_version(const Program& program, const std::vector<std::string>& args,
                                   const std::string& usage_line, std::string_view help, std::ostream& out);

// One run's frame: where messages go and what the program is called as invoked.
class Frame {
 public:
  Frame(const Program& program, const std::vector<std::string>& args, std::ostream& err);

  const Program& program() const { return program_; }
  const std::string& program_name() const { return program_name_; }
  std::ostream& err() const { return err_; }
  // Where the informational lines go (the banner, "Input :" and "Output:"): the error stream, or nowhere
  // in a quiet run (-q).
  std::ostream& info() const { return quiet_ ? null_ : err_; }
  bool quiet() const { return quiet_; }
  void set_quiet() { quiet_ = true; }

  // What follows a message that calls for the usage line (the usage line and its newlines).
  void set_usage(std::string text) { usage_ = std::move(text); }
  const std::string& usage() const { return usage_; }

  void write_err(std::string_view text) const;
  // The two-line banner, unless the run is quiet.
  void write_banner() const;
  // Writes the message and a newline, then `after` as it is (the usage line, the media list), and ends
  // the run with the program's error status.
  [[noreturn]] void fatal(std::string_view message, std::string_view after = {}) const;
  // Runs `body`, returning its status; a fatal error ends it with the error status, memory running out
  // with "Not enough memory", a failed read of the input (its file buffer throws) with "<input> : Read
  // error".
  template <class Body>
  int guard(const std::string& input_name, Body body) const;

 private:
  const Program& program_;
  std::string program_name_;
  std::ostream& err_;
  std::string usage_;
  bool quiet_ = false;
  mutable std::ostream null_{nullptr};
};

// The input: a named file read as raw bytes, or the standard input ("<stdin>").
class Input {
 public:
  Input(const std::string& name, std::istream& std_in) : file_name_(name), std_in_(std_in) {}
  // Opens the file; false when it cannot be opened or is a directory (which opens as a file here but
  // cannot be read). The standard input is always open.
  bool open();
  std::istream& stream() { return file_name_.empty() ? std_in_ : file_; }
  // The name messages use: the file name, or "<stdin>".
  std::string name() const { return file_name_.empty() ? "<stdin>" : file_name_; }
  void close() { file_.close(); }

 private:
  std::string file_name_;
  std::istream& std_in_;
  std::ifstream file_;
};

// The output: a named file, created (or truncated) when it is opened, or the standard output ("<stdout>").
class Output {
 public:
  Output(const std::string& name, std::ostream& std_out) : file_name_(name), std_out_(std_out) {}
  bool to_file() const { return !file_name_.empty(); }
  // Creates the file (binary or text, as `mode` says); false when it cannot be created.
  bool open(std::ios::openmode mode = std::ios::binary);
  std::ostream& stream() { return to_file() ? file_ : std_out_; }
  std::string name() const { return to_file() ? file_name_ : "<stdout>"; }
  // Flushes and closes the output, once; false when a byte did not reach it (a full disk, a closed pipe).
  bool close();
  // After a failed run: the output is closed, and a file that this run created does not stay, as a cut
  // document would pass for a whole one. A device, or a file that was there before, is left alone.
  void discard();

 private:
  std::string file_name_;
  std::ostream& std_out_;
  std::ofstream file_;
  bool created_ = false;
};

// Whether two names are one file (under any name or link).
bool same_file(const std::string& a, const std::string& b);
bool is_directory(const std::string& name);
// Whether the stream is the terminal's (standard output on a terminal).
bool is_terminal(const std::ostream& stream, const std::ostream& std_out);

template <class Body>
int Frame::guard(const std::string& input_name, Body body) const {
  try {
    return body();
  } catch (const Exit& e) {
    return e.status;
  } catch (const Fatal& e) {
    write_err(e.message + "\n");
    if (e.usage) write_err(usage_);
    return program_.error_status;
  } catch (const std::ios_base::failure&) {
    write_err(input_name + " : Read error\n");
  } catch (const std::bad_alloc&) {
    write_err("Not enough memory\n");
  }
  return program_.error_status;
}

}  // namespace kvframe

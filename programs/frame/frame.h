// The frame that the four programs share: the guarded main, the banner, the usage line, --help and
// --version, the input and the output files, the one place where an error (kvfile::Error, or an exception
// on the way) becomes the program's message and exit status, and the run over many inputs into one folder
// (-d). Each program keeps its own words: the frame is handed them.
#pragma once

#include <fstream>
#include <ios>
#include <iosfwd>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvfile/error.h"

namespace kvframe {

// A program's run: args[0] is the program name as invoked, then the command line; `in` and `out` stand
// for the standard input and output, `err` for the standard error stream. Returns the exit status.
using RunFn = int (*)(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);

// What a program is called and the exit status of each way its run can fail.
struct Program {
  const char* name;     // its own name, for the version line ("rfconv")
  const char* version;  // its own version ("2.0")
  const char* banner;   // the banner's name line, without the newline
  const char* notice;   // the banner's second line, the maker's notice, without the newline
  int error_status;     // the status of a run that an error ends
  int write_status;     // ... that ends because its output could not be written (ErrorKind::kWrite)
  int print_status;     // ... that ends because the printer or the screen failed (ErrorKind::kPrint)

  int status_of(kvfile::ErrorKind kind) const;
};

// The program's main: a closed pipe is a write error (SIGPIPE ignored), and the run is run_guarded.
int guarded_main(int argc, char* argv[], const Program& program, RunFn run);

// The run on these streams, no exception ending it unreported: what escapes the run's own guard (memory
// running out before it stands) is reported by a guard of the program's frame, as the run's would.
int run_guarded(const Program& program, RunFn run, const std::vector<std::string>& args, std::istream& in,
                std::ostream& out, std::ostream& err);

// The format with its first "%s" replaced by the argument.
std::string with_argument(std::string_view format, std::string_view argument);

// --help and --version, each only as the one argument, answered on `out`: --help with the usage line and
// `help`, --version with the name line and "<name> <version> (package <package> <version>)". The status
// when answered, else nothing.
std::optional<int> help_or_version(const Program& program, const std::vector<std::string>& args,
                                   const std::string& usage_line, std::string_view help, std::ostream& out);

// "Not enough memory": made before memory can run out, so that reporting it takes none.
extern const kvfile::Error kNotEnoughMemory;

// What a failed run does before its message: nothing.
struct NoCleanUp {
  void operator()(const kvfile::Error&) const {}
};

// One run's frame: where messages go and what the program is called as invoked.
class Frame {
 public:
  // Quiet when the options hold -q.
  Frame(const Program& program, const std::vector<std::string>& args, std::ostream& err);
  // The frame of one file of a run over many (-d): the same program, name and usage, its own error stream
  // and a stream of its own for the informational lines, apart from the messages.
  Frame(const Frame& run, std::ostream& err, std::ostream& info, bool quiet);

  const Program& program() const { return program_; }
  const std::string& program_name() const { return program_name_; }
  std::ostream& err() const { return err_; }
  // Where the informational lines go (the banner, "Input :" and "Output:"): the error stream (or the
  // stream of their own that a file of a run over many has), or nowhere in a quiet run (-q).
  std::ostream& info() const { return quiet_ ? null_ : *info_; }
  bool quiet() const { return quiet_; }
  void set_quiet() { quiet_ = true; }

  // What follows the message of a usage error (the usage line and its newlines), and what a usage error
  // without a message writes: the same unless given.
  void set_usage(std::string after_message, std::optional<std::string> alone = std::nullopt);

  void write_err(std::string_view text) const;
  // The two-line banner, unless the run is quiet.
  void write_banner() const;

  // The one place where an error becomes the run's message and exit status: the message and a newline
  // (nothing for an empty one), for a usage error the usage text after it, and the program's status of
  // the error's kind.
  int report(const kvfile::Error& error) const;
  // Runs `body`, returning its status. Whatever ends it early is reported: a kvfile::Error as it is, a
  // failed read of the input (its file buffer throws) as "<input> : Read error", memory running out as
  // "Not enough memory", any other exception by its text; `before`(the error) comes first (what the run
  // puts out before its message).
  template <class Body, class Before = NoCleanUp>
  int guard(const std::string& input_name, Body body, Before before = {}) const;

 private:
  template <class Before>
  int failed(const kvfile::Error& error, Before& before) const {
    before(error);
    return report(error);
  }

  const Program& program_;
  std::string program_name_;
  std::ostream& err_;
  std::ostream* info_ = &err_;
  std::string usage_;
  std::string usage_alone_;
  bool quiet_ = false;
  mutable std::ostream null_{nullptr};
};

// The input: a named file read as raw bytes, or the standard input ("<stdin>").
class Input {
 public:
  Input(const std::string& name, std::istream& std_in) : Input(name, !name.empty(), std_in) {}
  // `named`: a file name was given, the empty one too.
  Input(const std::string& name, bool named, std::istream& std_in)
      : file_name_(name), named_(named), std_in_(std_in) {}
  // Opens the file; false when it cannot be opened or is a directory (which opens as a file here but
  // cannot be read). The standard input is always open.
  bool open();
  std::istream& stream() { return named_ ? file_ : std_in_; }
  // The name messages use: the file name, or "<stdin>".
  std::string name() const { return named_ ? file_name_ : "<stdin>"; }
  void close() { file_.close(); }

 private:
  std::string file_name_;
  bool named_;
  std::istream& std_in_;
  std::ifstream file_;
};

// The output: a named file, created (or truncated) when it is opened, or the standard output ("<stdout>").
class Output {
 public:
  Output(const std::string& name, std::ostream& std_out) : Output(name, !name.empty(), std_out) {}
  // `named`: a file name was given, the empty one too.
  Output(const std::string& name, bool named, std::ostream& std_out)
      : file_name_(name), named_(named), std_out_(std_out) {}
  bool to_file() const { return named_; }
  // Creates the file; false when it cannot be created. Its bytes are written as they are, a text's too.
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
  bool named_;
  std::ostream& std_out_;
  std::ofstream file_;
  bool created_ = false;
};

// Whether two names are one file (under any name or link).
bool same_file(const std::string& a, const std::string& b);
bool is_directory(const std::string& name);
// Whether the stream is the process's standard output or error stream and that is a terminal.
bool is_terminal(const std::ostream& stream);

// The refusal of binary output to a terminal, as the message: it names the ways to name an output.
std::string terminal_refusal();

// Whether the options (the arguments from the first on that begin with '-') hold "-q": a quiet run writes
// no banner and no "Input :" or "Output:" line; its messages stay.
bool quiet_option(const std::vector<std::string>& args);

// The -d<folder> of a command line (the last one among the options, the arguments from the first on that
// begin with '-'), or nothing.
std::optional<std::string> folder_option(const std::vector<std::string>& args);

// A run over many inputs into one output folder (-d<folder>), with the options parsed once: `one`(the
// file's frame, the input, its output) does the program's one-file job for each input and returns its
// exit status. Each output is named by the input's base name (without its extension) and the format's
// extension; an output that exists is replaced, never an input, nor the output of an earlier input of
// the run (two inputs of one base name). Each input is done on its own (a failure names its file and the
// others are still done), with a line on the error stream for it ("<input> -> <output>") before its
// messages, or, when the error stream is a terminal and there are several inputs, a progress line that
// the messages interrupt. Every message line of a file names the file: one that names neither the input
// nor its output ("Premature EOF") gets the input's name before it ("<input> : Premature EOF"). On the
// terminal a message that begins with the input's name itself replaces the progress line; before any
// other the progress line stays, so that the messages stand under the input they belong to. Returns 0
// when all went well, else the program's error status; without a file name it is a usage error.
template <class One>
int run_each(const Frame& frame, const std::string& folder, const std::vector<std::string>& files,
             std::string_view extension, One one);

// How run_each goes over the inputs.
class Batch {
 public:
  // `terminal`: the error stream is a terminal's.
  Batch(const Frame& frame, std::string folder, std::vector<std::string> inputs, bool terminal);
  // The output of an input: the folder, the input's base name and ".<extension>".
  std::string output_of(const std::string& input, std::string_view extension) const;
  template <class One>
  int run(std::string_view extension, One one) const;

 private:
  // The folder made ready; the error when it cannot be.
  void make_folder() const;
  // Why the output cannot be written for input `index`: it is one of the inputs, or an earlier input's
  // output of this run; or nothing.
  std::optional<std::string> refusal(size_t index, const std::string& output,
                                     std::string_view extension) const;
  void start(size_t index, const std::string& input, const std::string& output) const;
  // Writes a file's informational lines and its messages, each message line naming the file.
  void end(const std::string& input, const std::string& output, const std::string& info,
           const std::string& messages) const;

  const Frame& frame_;
  std::string folder_;
  std::vector<std::string> inputs_;
  bool progress_;
};

template <class One>
int run_each(const Frame& frame, const std::string& folder, const std::vector<std::string>& files,
             std::string_view extension, One one) {
  if (files.empty()) throw kvfile::usage_error();
  return Batch(frame, folder, files, is_terminal(frame.err())).run(extension, one);
}

template <class One>
int Batch::run(std::string_view extension, One one) const {
  make_folder();
  size_t failures = 0;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    const std::string& input = inputs_[i];
    const std::string output = output_of(input, extension);
    start(i, input, output);
    std::ostringstream info;
    std::ostringstream messages;
    const Frame file(frame_, messages, info, frame_.quiet() || progress_);
    const int status = file.guard(input, [&] {
      if (std::optional<std::string> refused = refusal(i, output, extension)) {
        kvfile::fail_on(output, *refused, kvfile::ErrorKind::kOpen);
      }
      return one(file, input, output);
    });
    if (status != 0) ++failures;
    end(input, output, info.str(), messages.str());
  }
  if (progress_)
    frame_.write_err("\r\033[K" + std::to_string(inputs_.size()) + " inputs, " + std::to_string(failures) +
                     " failed\n");
  return failures > 0 ? frame_.program().error_status : 0;
}

template <class Body, class Before>
int Frame::guard(const std::string& input_name, Body body, Before before) const {
  try {
    return body();
  } catch (const kvfile::Error& e) {
    return failed(e, before);
  } catch (const std::ios_base::failure&) {
    return failed(kvfile::error_on(input_name, "Read error", kvfile::ErrorKind::kRead), before);
  } catch (const std::bad_alloc&) {
    return failed(kNotEnoughMemory, before);
  } catch (const std::exception& e) {
    return failed(kvfile::Error{e.what()}, before);
  } catch (...) {
    return failed(kvfile::Error{"Internal error"}, before);
  }
}

}  // namespace kvframe

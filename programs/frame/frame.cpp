/*
 * Turns whatever ends a run early into one message and an exit status, and supplies the files,
 * option scans and batch loop around that run. Control enters through guarded_main or run_guarded,
 * whose frame catches only what the run's own frame lets out; both go through guard to report. An
 * Output is opened, then closed, and discarded after a failure, with created_ carrying from open
 * to discard whether the file may be removed. Batch prints start before an input's job and end
 * after it, the job's own lines having been gathered in string streams meanwhile.
 */
#include "programs/frame/frame.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "kvfile/platform/platform.h"
#include "package_version.h"

namespace kvframe {

const kvfile::Error kNotEnoughMemory{"Not enough memory", kvfile::ErrorKind::kMemory, {}};

int Program::status_of(kvfile::ErrorKind kind) const {
  switch (kind) {
    case kvfile::ErrorKind::kWrite:
      return write_status;
    case kvfile::ErrorKind::kPrint:
      return print_status;
    // Usage, open, read and memory errors all share the general status.
    default:
      return error_status;
  }
}

int guarded_main(int argc, char* argv[], const Program& program, RunFn run) {
  kvfile::platform::start_process();  // a closed pipe is a write error; on Windows the streams binary
  // Has to come before the first input or output on the standard streams, or its effect is not
  // defined by the standard.
  std::ios::sync_with_stdio(false);
  // Memory may run out while the arguments are taken: the guard of a frame of no command line (the
  // program's own name, nothing to allocate) reports that as the run's own would.
  const Frame frame(program, {}, std::cerr);
  return frame.guard("<stdin>", [&] {
    const std::vector<std::string> args = kvfile::platform::arguments(argc, argv);  // UTF-8
    return run(args, std::cin, std::cout, std::cerr);
  });
}

int run_guarded(const Program& program, RunFn run, const std::vector<std::string>& args, std::istream& in,
                std::ostream& out, std::ostream& err) {
  const Frame frame(program, {}, err);
  return frame.guard("<stdin>", [&] { return run(args, in, out, err); });
}

// Only the first "%s" is replaced, and a format without one comes back unchanged.
std::string with_argument(std::string_view format, std::string_view argument) {
  std::string text(format);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::optional<int> help_or_version(const Program& program, const std::vector<std::string>& args,
                                   const std::string& usage_line, std::string_view help, std::ostream& out) {
  // The size test also protects args[1]; "--help" with a further argument is left to the program's
  // own parsing.
  if (args.size() != 2 || (args[1] != "--help" && args[1] != "--version")) return std::nullopt;
  if (args[1] == "--help") {
    out << usage_line << "\n" << help;
  } else {
    out << program.banner << "\n"
        << program.name << " " << program.version
        << " (package " KV_PACKAGE_NAME " " KV_PACKAGE_VERSION ")\n";
  }
  // Flushed before the test, so that a failure still hidden in the buffer gives status 1.
  out.flush();
  return out ? 0 : 1;
}

Frame::Frame(const Program& program, const std::vector<std::string>& args, std::ostream& err)
    : program_(program),
      program_name_(args.empty() ? program.name : args[0]),
      err_(err),
      quiet_(quiet_option(args)) {}

// The usage texts are copied, so set_usage must be called on the run's frame before file frames
// are made from it. Both streams must outlive the new frame.
Frame::Frame(const Frame& run, std::ostream& err, std::ostream& info, bool quiet)
    : program_(run.program_),
      program_name_(run.program_name_),
      err_(err),
      info_(&info),
      usage_(run.usage_),
      usage_alone_(run.usage_alone_),
      quiet_(quiet) {}

void Frame::set_usage(std::string after_message, std::optional<std::string> alone) {
  // Copies after_message before the next line moves it away; the order matters.
  usage_alone_ = alone ? std::move(*alone) : after_message;
  usage_ = std::move(after_message);
}

void Frame::write_err(std::string_view text) const {
  err_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Frame::write_banner() const {
  if (quiet_) return;
  write_err(program_.banner);
  write_err("\n");
  write_err(program_.notice);
  write_err("\n");
}

int Frame::report(const kvfile::Error& error) const {
  if (!error.message.empty()) {
    write_err(error.message);
    write_err("\n");
    if (error.usage()) write_err(usage_);
  } else if (error.usage()) {
    write_err(usage_alone_);
  }
  return program_.status_of(error.kind);
}

bool Input::open() {
  if (!named_) return true;
  if (!is_directory(file_name_))
    file_.open(kvfile::platform::path_of(file_name_), std::ios::in | std::ios::binary);
  return file_.is_open();
}

bool Output::open(std::ios::openmode mode) {
  if (!to_file()) return true;
  // Anything under that name, a link too, was there before.
  std::error_code ec;
  const std::filesystem::path path = kvfile::platform::path_of(file_name_);
  // Asked before the open, which would itself create the name. A dangling link counts as existing,
  // because symlink_status does not follow it.
  created_ = !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  // Bytes as they are: a text's lines end in LF on Windows too.
  file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary | mode);
  // A failed open leaves discard nothing to remove.
  if (!file_.is_open()) created_ = false;
  return file_.is_open();
}

bool Output::close() {
  if (!to_file()) {
    std_out_.flush();
    return static_cast<bool>(std_out_);
  }
  // Never opened or already closed: only the first close can report a failure, so its result must
  // be kept.
  if (!file_.is_open()) return true;
  file_.close();
  // Bytes written straight to the stream's buffer do not set this state when they fail; such a
  // writer must check its own result too.
  return static_cast<bool>(file_);
}

void Output::discard() {
  if (!to_file()) {
    std_out_.flush();
    return;
  }
  // Closed first, as Windows does not remove an open file.
  if (file_.is_open()) file_.close();
  std::error_code ec;
  const std::filesystem::path path = kvfile::platform::path_of(file_name_);
  // The error_code overloads do not throw on a file system error, so the failure that led here is
  // still the one reported.
  if (created_ && std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  created_ = false;
}

bool same_file(const std::string& a, const std::string& b) {
  return kvfile::platform::same_file(a, b);
}

bool is_directory(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_directory(kvfile::platform::path_of(name), ec);
}

bool is_terminal(const std::ostream& stream) {
  // Compared by address: a string stream, such as the one that gathers a file's messages, is no
  // terminal.
  if (&stream == &std::cout) return kvfile::platform::is_terminal(1);
  if (&stream == &std::cerr || &stream == &std::clog) return kvfile::platform::is_terminal(2);
  return false;
}

std::optional<std::string> folder_option(const std::vector<std::string>& args) {
  std::optional<std::string> folder;
  // The scan stops at the first argument without '-'. "-da -db in" gives "b"; a bare "-d" is
  // passed over.
  for (size_t i = 1; i < args.size() && args[i].starts_with('-'); ++i) {
    if (args[i].starts_with("-d") && args[i].size() > 2) folder = args[i].substr(2);
  }
  return folder;
}

std::string terminal_refusal() {
  return "<stdout> : Binary output not written to a terminal: name the output file (ofname), use "
         "-d<folder>, or redirect it";
}

bool quiet_option(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size() && args[i].starts_with('-'); ++i) {
    if (args[i] == "-q") return true;
  }
  return false;
}

Batch::Batch(const Frame& frame, std::string folder, std::vector<std::string> inputs, bool terminal)
    : frame_(frame),
      folder_(std::move(folder)),
      inputs_(std::move(inputs)),
      progress_(terminal && inputs_.size() > 1) {}

// Only the last extension is replaced: "data/a.b.mf" with "json" and folder "out" gives
// "out/a.b.json".
std::string Batch::output_of(const std::string& input, std::string_view extension) const {
  std::filesystem::path name = kvfile::platform::path_of(input).filename();
  name.replace_extension(std::string(".") + std::string(extension));
  return kvfile::platform::name_of(kvfile::platform::path_of(folder_) / name);
}

void Batch::make_folder() const {
  std::error_code ec;
  if (is_directory(folder_)) return;
  // Makes one level only, so a missing parent is an error. The second is_directory accepts a
  // folder that appeared since the first test.
  if (!std::filesystem::create_directory(kvfile::platform::path_of(folder_), ec) && !is_directory(folder_)) {
    kvfile::fail_on(folder_, "Cannot create", kvfile::ErrorKind::kOpen);
  }
}

// Checks every input, later ones too, so no output destroys a file still to be read. Earlier
// outputs are worked out again from their names, so failed inputs count as well: "a/x.mf" and
// "b/x.mf" both lead to "out/x.json", and the second is refused.
std::optional<std::string> Batch::refusal(size_t index, const std::string& output,
                                          std::string_view extension) const {
  for (const std::string& input : inputs_) {
    if (kvfile::platform::same_place(input, output)) return "Would replace an input";
  }
  for (size_t k = 0; k < index; ++k) {
    if (kvfile::platform::same_place(output_of(inputs_[k], extension), output)) {
      return "Would replace the output of " + inputs_[k];
    }
  }
  return std::nullopt;
}

void Batch::start(size_t index, const std::string& input, const std::string& output) const {
  if (progress_) {
    // Returns to the line's start and erases it, without a newline, so the next input's progress
    // overwrites this one.
    frame_.write_err("\r\033[K[" + std::to_string(index + 1) + "/" + std::to_string(inputs_.size()) + "] " +
                     input);
  } else if (!frame_.quiet()) {
    frame_.write_err(input + " -> " + output + "\n");
  }
}

namespace {

// Whether the message line begins with the name, as "<name> : ...".
bool names(std::string_view line, const std::string& name) {
  // The size test comes first, keeping substr in range and asking for some text after " : ".
  return line.size() > name.size() + 3 && line.starts_with(name) && line.substr(name.size(), 3) == " : ";
}

}  // namespace

void Batch::end(const std::string& input, const std::string& output, const std::string& info,
                const std::string& messages) const {
  frame_.write_err(info);
  if (messages.empty()) return;
  // The progress line gives way to a message that names the input; above any other it stays.
  if (progress_) frame_.write_err(names(messages, input) ? "\r\033[K" : "\n");
  std::string named;
  for (size_t at = 0; at < messages.size();) {
    size_t end = messages.find('\n', at);
    // A last line without a newline runs to the end of the text.
    end = end == std::string::npos ? messages.size() : end + 1;
    const std::string_view line = std::string_view(messages).substr(at, end - at);
    // For input "a.mf", "Premature EOF" becomes "a.mf : Premature EOF", while "out/a.json : Write
    // error" stays as it is. Blank lines get no name.
    if (line != "\n" && !names(line, input) && !names(line, output)) named += input + " : ";
    named += line;
    at = end;
  }
  frame_.write_err(named);
}

}  // namespace kvframe

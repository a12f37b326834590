// The programs' entry points for the page: each run is handed the command line, reads its input file from
// the page's in-memory file system and writes its standard output and standard error into byte buffers
// that the page reads back. Nothing else of the programs is changed for the browser.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "programs/frame/frame.h"
#include "programs/mfconv/mfconv.h"
#include "programs/mfprint/mfprint.h"
#include "programs/rfconv/rfconv.h"
#include "programs/rfprint/rfprint.h"

namespace {

struct Program {
  const kvframe::Program& program;  // its name and exit statuses
  kvframe::RunFn run;
};

const Program kPrograms[] = {
    {mfprint::kProgram, mfprint::run},
    {mfconv::kProgram, mfconv::run},
    {rfconv::kProgram, rfconv::run},
    {rfprint::kProgram, rfprint::run},
};

// One finished run: what the page reads back, then frees.
struct Result {
  int status = 0;
  std::string out;
  std::string err;
};

// The arguments come from the page as one text, one argument a line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> args;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

extern "C" {

// Runs a program with `lines` as its command line (the program name first, one argument a line). Its
// standard input is empty; the files it names are those the page has put in the file system.
EMSCRIPTEN_KEEPALIVE Result* kv_run(const char* lines) {
  auto* result = new Result;
  std::vector<std::string> args = split_lines(lines);
  const Program* program = nullptr;
  for (const Program& row : kPrograms) {
    if (args[0] == row.program.name) program = &row;
  }
  if (program == nullptr) {
    result->err = args[0] + " : no such program\n";
    result->status = 1;
    return result;
  }
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // As the native programs' main: no exception ends the call unreported.
  result->status = kvframe::run_guarded(program->program, program->run, args, in, out, err);
  result->out = std::move(out).str();
  result->err = std::move(err).str();
  return result;
}

EMSCRIPTEN_KEEPALIVE int kv_status(const Result* r) {
  return r->status;
}
EMSCRIPTEN_KEEPALIVE const char* kv_out_data(const Result* r) {
  return r->out.data();
}
EMSCRIPTEN_KEEPALIVE size_t kv_out_size(const Result* r) {
  return r->out.size();
}
EMSCRIPTEN_KEEPALIVE const char* kv_err_data(const Result* r) {
  return r->err.data();
}
EMSCRIPTEN_KEEPALIVE size_t kv_err_size(const Result* r) {
  return r->err.size();
}
EMSCRIPTEN_KEEPALIVE void kv_free(Result* r) {
  delete r;
}

}  // extern "C"

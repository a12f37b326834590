// The frame's guard, the one place where whatever ends a run becomes its message and exit status: each
// kind of error with the status the program's row gives it, the usage texts, what a run puts out before
// its message, and the last net of the main and the page.
#include <gtest/gtest.h>

#include <ios>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvfile/error.h"
#include "programs/frame/frame.h"

namespace {

using kvfile::ErrorKind;

// A program whose statuses all differ, so that each kind shows which one it took.
constexpr kvframe::Program kProgram = {
    .name = "prog",
    .version = "1.0",
    .banner = "PROG",
    .notice = "notice",
    .error_status = 3,
    .write_status = 4,
    .print_status = 5,
};

struct Ended {
  int status = 0;
  std::string err;
};

// The guarded run of `body` with the usage texts set and a before-the-message step that marks where it
// came and which error it was handed.
template <class Body>
Ended guarded(Body body) {
  std::ostringstream err;
  kvframe::Frame frame(kProgram, {"prog"}, err);
  frame.set_usage("USAGE\n\n", "USAGE\n");
  Ended r;
  r.status =
      frame.guard("in.mf", body, [&](const kvfile::Error& e) { err << "[before: " << e.message << "]"; });
  r.err = err.str();
  return r;
}

TEST(Guard, EveryWayARunEndsHasItsMessageAndItsProgramsStatus) {
  struct Case {
    const char* what;
    void (*end)();
    std::string handed;  // the message of the error the step before the message is handed
    std::string err;     // what follows the step's mark
    int status;
  } cases[] = {
      {"a damaged input", [] { kvfile::fail_on("in.mf", "Premature EOF"); }, "in.mf : Premature EOF",
       "in.mf : Premature EOF\n", 3},
      {"a file that cannot be opened", [] { kvfile::fail_on("in.mf", "Cannot open", ErrorKind::kOpen); },
       "in.mf : Cannot open", "in.mf : Cannot open\n", 3},
      {"a bad option", [] { throw kvfile::usage_error("-z : Unknown option"); }, "-z : Unknown option",
       "-z : Unknown option\nUSAGE\n\n", 3},
      {"too many file names", [] { throw kvfile::usage_error(); }, "", "USAGE\n", 3},
      {"a write error", [] { kvfile::fail_on("<stdout>", "Write error", ErrorKind::kWrite); },
       "<stdout> : Write error", "<stdout> : Write error\n", 4},
      {"a failed print, its messages",
       [] { throw kvfile::Error("PrinterOpen () 2 failed\nPrinterOpen failed", ErrorKind::kPrint); },
       "PrinterOpen () 2 failed\nPrinterOpen failed", "PrinterOpen () 2 failed\nPrinterOpen failed\n", 5},
      {"a failed print that said nothing", [] { throw kvfile::Error("", ErrorKind::kPrint); }, "", "", 5},
      {"a failed read of the input", [] { throw std::ios_base::failure("read"); }, "in.mf : Read error",
       "in.mf : Read error\n", 3},
      {"memory running out", [] { throw std::bad_alloc(); }, "Not enough memory", "Not enough memory\n", 3},
      {"any other exception", [] { throw std::runtime_error("odd"); }, "odd", "odd\n", 3},
      {"not even an exception", [] { throw 7; }, "Internal error", "Internal error\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended r = guarded([&] {
      c.end();
      return 0;
    });
    EXPECT_EQ(r.status, c.status);
    // The step before the message comes first.
    EXPECT_EQ(r.err, "[before: " + c.handed + "]" + c.err);
  }
}

TEST(Guard, ARunThatEndsWellIsLeftAlone) {
  const Ended r = guarded([] { return 0; });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(guarded([] { return 2; }).status, 2);
}

// What escapes a run (memory running out while its frame is made) ends in the same messages and the
// program's statuses, on the streams the main or the page hands it.
TEST(Guard, TheLastNetReportsAsTheGuardDoes) {
  std::istringstream in;
  std::ostringstream out, err;
  const kvframe::RunFn out_of_memory = [](const std::vector<std::string>&, std::istream&, std::ostream&,
                                          std::ostream&) -> int { throw std::bad_alloc(); };
  EXPECT_EQ(kvframe::run_guarded(kProgram, out_of_memory, {"prog"}, in, out, err), 3);
  EXPECT_EQ(err.str(), "Not enough memory\n");
  const kvframe::RunFn write_error = [](const std::vector<std::string>&, std::istream&, std::ostream&,
                                        std::ostream&) -> int {
    kvfile::fail_on("<stdout>", "Write error", ErrorKind::kWrite);
  };
  err.str("");
  EXPECT_EQ(kvframe::run_guarded(kProgram, write_error, {"prog"}, in, out, err), 4);
  EXPECT_EQ(err.str(), "<stdout> : Write error\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace

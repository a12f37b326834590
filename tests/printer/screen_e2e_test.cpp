// The built rfprint, run as a separate process under a private X server: `rfprint -pScreen dump.ras` opens
// its window, keys typed from outside (xdotool, through the server's test extension) move the view, a
// screenshot of the window (xwd) shows the expected crop of the dump scaled by the window's whole factor,
// and Esc or closing the window ends the program with status 0.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define KV_HAVE_XLIB_HEADER 1
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous limits against hangs; a working run takes a fraction of each.
constexpr auto kToolLimit = 10s;  // one xdotool or xwd run, the server's start
constexpr auto kViewLimit = 5s;   // until the window shows the view that a key must give
constexpr auto kExitLimit = 10s;  // from Esc to the end of rfprint

// The folder of the built programs: KV_BIN_DIR under CTest, else the folder of this test program.
std::string bin_dir() {
  const char* dir = std::getenv("KV_BIN_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A whole file at once (a screenshot is megabytes).
std::string slurp(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  std::ifstream f(path, std::ios::binary);
  f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(f.gcount()));
  return bytes;
}

// A folder of its own for the dump, the screenshots and the programs' output; removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string dir = kvtest::temp_path("screen-e2e-XXXXXX");
    if (::mkdtemp(dir.data()) != nullptr) path_ = dir;
  }
  ~TempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The environment of this process with some variables replaced (a null value removes one).
std::vector<std::string> environment(const std::vector<std::pair<std::string, const char*>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool changed = false;
    for (const auto& [name, value] : changes) changed = changed || entry.rfind(name + "=", 0) == 0;
    if (!changed) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value != nullptr) env.push_back(name + "=" + value);
  }
  return env;
}

// A child process, killed and reaped when it goes out of scope unless it has ended.
class Child {
 public:
  // Standard input from /dev/null, output and errors to the files (or /dev/null).
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out,
        const std::string& err) {
    std::vector<std::string> args_text = args, env_text = env;
    std::vector<char*> argv, envp;
    for (std::string& a : args_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() const { return pid_ > 0 && !status_; }
  pid_t pid() const { return pid_; }

  // The exit status (128 + signal for a killed process), or nothing if it is still running after `limit`.
  std::optional<int> wait(Clock::duration limit) {
    auto deadline = Clock::now() + limit;
    while (running()) {
      int wstatus = 0;
      pid_t r = ::waitpid(pid_, &wstatus, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      } else if (r < 0 || Clock::now() >= deadline) {
        break;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return status_;
  }

  // Asks it to end, and kills it if it does not.
  void stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!wait(kToolLimit)) {
      ::kill(pid_, SIGKILL);
      wait(kToolLimit);
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct ToolResult {
  int status = -1;  // -1: it did not end in time (and was killed)
  std::string out;
};

// Runs a tool to its end, its output in `out_path`.
ToolResult run_tool(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& out_path) {
  ToolResult r;
  {
    Child tool(args, env, out_path, "");
    if (!tool.started()) return r;
    r.status = tool.wait(kToolLimit).value_or(-1);
  }
  r.out = slurp(out_path);
  return r;
}

// An X server of our own on a free display number, its screen `size` pixels ("1600x900") of 24 bits. Xvfb
// writes the number it took to the descriptor given by -displayfd once it accepts connections.
class XServer {
 public:
  explicit XServer(const std::string& size) {
    int fds[2];
    if (::pipe(fds) != 0) return;  // not close-on-exec: Xvfb writes to fds[1]
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             size + "x24", "-nolisten", "tcp", "-noreset"},
                    environment({}), "", "");
    ::close(fds[1]);
    std::string number;
    auto deadline = Clock::now() + kToolLimit;
    pollfd p{fds[0], POLLIN, 0};
    while (server_->started() && Clock::now() < deadline) {
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (server_) server_->stop();
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  std::optional<Child> server_;
  std::string display_;
};

// A screenshot: the pixels of an XWD file (32 bits a pixel) as 0xRRGGBB.
struct Shot {
  long width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(long x, long y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// The header is 32-bit fields, written most significant byte first (file version 7 tells the order), then
// the window's name, the colour map of 12-byte entries and the pixels in the order of field 7.
std::optional<Shot> read_xwd(const std::string& bytes) {
  if (bytes.size() < 100) return std::nullopt;
  auto raw = [&](size_t i, bool big) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(bytes[i * 4 + (big ? k : 3 - k)]);
    return v;
  };
  bool big = raw(1, true) == 7;
  auto field = [&](size_t i) { return raw(i, big); };
  size_t header = field(0), width = field(4), height = field(5), bpp = field(11), line = field(12);
  size_t data = header + static_cast<size_t>(field(19)) * 12;
  bool lsb_first = field(7) == 0;
  const uint32_t masks[3] = {field(14), field(15), field(16)};
  if (bpp != 32 || line < width * 4 || bytes.size() < data + line * height) return std::nullopt;
  int shifts[3];  // each 8-bit channel's place in the pixel
  for (int c = 0; c < 3; ++c) {
    if (masks[c] == 0) return std::nullopt;
    shifts[c] = __builtin_ctz(masks[c]);
  }
  Shot shot;
  shot.width = static_cast<long>(width);
  shot.height = static_cast<long>(height);
  shot.rgb.resize(width * height);
  const auto* pixels = reinterpret_cast<const uint8_t*>(bytes.data()) + data;
  uint32_t* to = shot.rgb.data();
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* p = pixels + y * line;
    for (size_t x = 0; x < width; ++x, p += 4) {
      uint32_t v = lsb_first
                       ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24
                       : uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
      *to++ = (v >> shifts[0] & 0xFF) << 16 | (v >> shifts[1] & 0xFF) << 8 | (v >> shifts[2] & 0xFF);
    }
  }
  return shot;
}

// The wide dump: 720 x 400 pixels of depth 2, so the view moves 80 columns across and 50 lines down. Every
// dump's pixel values come in runs of four along each row, from a hash of the run and the row: no move of
// the view by whole columns or lines shows the same picture.
constexpr long kWidth = 720, kHeight = 400;
constexpr long kLeftLimit = kWidth - 640, kTopLimit = kHeight - 350;

unsigned value_at(long x, long y) {
  auto h = static_cast<uint32_t>(x / 4) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h >> 30;
}

// Grey levels in the default palette: 0 bright white (15), 1 light grey (7), 2 dark grey (8), 3 the black
// background (0).
uint32_t rgb_of(unsigned value) {
  constexpr uint32_t kGreys[4] = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
  return kGreys[value & 3];
}

// Where the view's top-left corner is on the dump.
struct View {
  long left, top;
};

// A dump of that size, and the colour of every pixel of the screen's window over it: a narrow dump is
// shown from the left edge, black beside it.
class Dump {
 public:
  Dump(long width, long height) : width_(width), height_(height), rgb_(static_cast<size_t>(width * height)) {
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) rgb_[static_cast<size_t>(y * width + x)] = rgb_of(value_at(x, y));
    }
  }
  long width() const { return width_; }
  long height() const { return height_; }
  long left_limit() const { return std::max(0L, width_ - 640); }
  long top_limit() const { return std::max(0L, height_ - 350); }
  uint32_t at(long x, long y) const {
    return x < width_ && y < height_ ? rgb_[static_cast<size_t>(y * width_ + x)] : rgb_of(3);
  }
  std::string bytes() const { return kvtest::RasterFile(width_, height_, 2, value_at).bytes(); }

 private:
  long width_, height_;
  std::vector<uint32_t> rgb_;
};

// Whether the shot is the 640 x 350 window of the dump at `view`, each pixel a square of scale x scale.
bool shows(const Shot& shot, const Dump& dump, long scale, View view) {
  const uint32_t* shown = shot.rgb.data();
  for (long y = 0; y < shot.height; ++y) {
    for (long x = 0; x < shot.width; ++x) {
      if (*shown++ != dump.at(view.left + x / scale, view.top + y / scale)) return false;
    }
  }
  return true;
}

// What a shot that is not the expected view shows instead, for the failure message.
std::string describe(const Shot& shot, const Dump& dump, long scale, View want) {
  std::ostringstream s;
  for (long top = 0; top <= dump.top_limit(); ++top) {
    for (long left = 0; left <= dump.left_limit(); ++left) {
      if (shows(shot, dump, scale, {left, top})) {
        s << "the view at column " << left << ", line " << top;
        return s.str();
      }
    }
  }
  for (long y = 0; y < shot.height; ++y) {
    for (long x = 0; x < shot.width; ++x) {
      uint32_t want_rgb = dump.at(want.left + x / scale, want.top + y / scale);
      if (shot.at(x, y) != want_rgb) {
        s << "no view of the dump: window pixel (" << x << ", " << y << ") is #" << std::hex << shot.at(x, y)
          << ", not #" << want_rgb;
        return s.str();
      }
    }
  }
  return "the expected view";
}

// Loads a library of the system at run time, so that the test needs no link to it.
class Xlib {
 public:
  Xlib() : handle_(::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {}
  ~Xlib() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  Xlib(const Xlib&) = delete;
  Xlib& operator=(const Xlib&) = delete;
  template <class F>
  F* get(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<F*>(::dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

// What a window manager does when the user closes a window: it sends the window a WM_DELETE_WINDOW message
// of the WM_PROTOCOLS kind. (xdotool's windowclose destroys the window instead, which no desktop does.)
testing::AssertionResult ask_to_close(const std::string& display, unsigned long window) {
#ifdef KV_HAVE_XLIB_HEADER
  Xlib x;
  auto open = x.get<decltype(XOpenDisplay)>("XOpenDisplay");
  auto atom = x.get<decltype(XInternAtom)>("XInternAtom");
  auto send = x.get<decltype(XSendEvent)>("XSendEvent");
  auto sync = x.get<decltype(XSync)>("XSync");
  auto close = x.get<decltype(XCloseDisplay)>("XCloseDisplay");
  if (!open || !atom || !send || !sync || !close) return testing::AssertionFailure() << "no libX11.so.6";
  Display* d = open(display.c_str());
  if (d == nullptr) return testing::AssertionFailure() << "cannot connect to " << display;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = send(d, window, False, NoEventMask, &event);
  sync(d, False);
  close(d);
  if (sent == 0) return testing::AssertionFailure() << "XSendEvent failed";
  return testing::AssertionSuccess();
#else
  (void)display;
  (void)window;
  return testing::AssertionFailure() << "no <X11/Xlib.h> (Debian package libx11-dev)";
#endif
}

// One run of rfprint -pScreen on a dump in its own X server (a screen of `screen` pixels), with the tools
// that look at it and type. An output file named on rfprint's command line is there with known contents.
class ScreenSession {
 public:
  static constexpr const char* kOutputContents = "precious\n";

  explicit ScreenSession(Dump dump = Dump(kWidth, kHeight), const std::string& screen = "1600x900")
      : dump_(std::move(dump)), server_(screen) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!on_path(tool)) missing_ += std::string(missing_.empty() ? "" : ", ") + tool;
    }
  }

  // Empty when every tool is there.
  const std::string& missing() const { return missing_; }

  testing::AssertionResult start() {
    if (server_.display().empty()) return testing::AssertionFailure() << "Xvfb did not start";
    kvtest::write_file(dir_.file("dump.ras"), dump_.bytes());
    kvtest::write_file(dir_.file("keep.prn"), kOutputContents);
    // The X and SDL libraries keep some allocations to the end of the process: a sanitizer build of
    // rfprint is not to count them as its leaks.
    kvtest::write_file(dir_.file("lsan.supp"),
                       "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXcursor\nleak:libXi\n");
    const char* lsan = std::getenv("LSAN_OPTIONS");
    lsan_ = std::string(lsan != nullptr ? lsan : "") + ":suppressions=" + dir_.file("lsan.supp");
    // As on a desktop with an X display only: SDL picks its video driver itself.
    env_ = environment({{"DISPLAY", server_.display().c_str()},
                        {"WAYLAND_DISPLAY", nullptr},
                        {"SDL_VIDEODRIVER", nullptr},
                        {"LSAN_OPTIONS", lsan_.c_str()}});
    rfprint_.emplace(std::vector<std::string>{bin_dir() + "/rfprint", "-pScreen", dir_.file("dump.ras"),
                                              dir_.file("keep.prn")},
                     env_, dir_.file("out"), dir_.file("err"));
    if (!rfprint_->started()) return testing::AssertionFailure() << "cannot run " << bin_dir() << "/rfprint";

    ToolResult found =
        tool({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(rfprint_->pid())});
    std::istringstream ids(found.out);
    if (found.status != 0 || !(ids >> window_)) {
      return testing::AssertionFailure() << "no window of rfprint appeared; its messages: " << errors();
    }
    ToolResult geometry = tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(window_)});
    long width = 0, height = 0;
    std::istringstream lines(geometry.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stol(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stol(line.substr(7));
    }
    scale_ = width / 640;
    if (scale_ < 1 || width != 640 * scale_ || height != 350 * scale_) {
      return testing::AssertionFailure()
             << "the window is " << width << " x " << height << ", not 640 x 350 times a whole factor";
    }
    // Keys typed go to the window with the input focus.
    if (tool({"xdotool", "windowfocus", std::to_string(window_)}).status != 0) {
      return testing::AssertionFailure() << "cannot give the window the focus";
    }
    return testing::AssertionSuccess();
  }

  long scale() const { return scale_; }
  unsigned long window() const { return window_; }
  const std::string& display() const { return server_.display(); }
  Child& rfprint() { return *rfprint_; }
  std::string errors() const { return slurp(dir_.file("err")); }
  std::string output() const { return slurp(dir_.file("out")); }
  // The output file named on the command line, as it is now.
  std::string output_file() const { return slurp(dir_.file("keep.prn")); }

  // Types a key (an X key name, as xdotool takes it) on the keyboard.
  testing::AssertionResult type(const std::string& key) {
    if (tool({"xdotool", "key", key}).status != 0) return testing::AssertionFailure() << "xdotool key failed";
    return testing::AssertionSuccess();
  }

  // Screenshots of the window until it shows the view, or until the time is up.
  testing::AssertionResult shows_view(View want) {
    auto deadline = Clock::now() + kViewLimit;
    std::optional<Shot> shot;
    do {
      if (rfprint_->wait(0s)) break;
      ToolResult xwd = tool({"xwd", "-silent", "-id", std::to_string(window_)});
      shot = xwd.status == 0 ? read_xwd(xwd.out) : std::nullopt;
      if (shot && shot->width == 640 * scale_ && shot->height == 350 * scale_ &&
          shows(*shot, dump_, scale_, want)) {
        return testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    auto failure = testing::AssertionFailure();
    failure << "expected the view at column " << want.left << ", line " << want.top << "; ";
    if (!rfprint_->wait(0s).has_value()) {
      failure << (shot ? "the window shows " + describe(*shot, dump_, scale_, want) : "no screenshot");
    } else {
      failure << "rfprint has ended; its messages: " << errors();
    }
    return failure;
  }

 private:
  ToolResult tool(const std::vector<std::string>& args) { return run_tool(args, env_, dir_.file("tool")); }

  Dump dump_;
  std::string missing_;
  TempDir dir_;
  XServer server_;
  std::string lsan_;
  std::vector<std::string> env_;
  std::optional<Child> rfprint_;  // ended before the server
  unsigned long window_ = 0;
  long scale_ = 0;
};

// A key typed to the window and the view it must show afterwards.
struct Step {
  const char* key;
  View view;
};

// Types each key in turn and checks the window's pixels after each.
void type_steps(ScreenSession& session, std::span<const Step> steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("after key ") + step.key);
    ASSERT_TRUE(session.type(step.key));
    ASSERT_TRUE(session.shows_view(step.view));
  }
}

// Esc ends the display with status 0.
void escape_ends(ScreenSession& session) {
  ASSERT_TRUE(session.type("Escape"));
  std::optional<int> status = session.rfprint().wait(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "rfprint still runs after Esc";
  EXPECT_EQ(*status, 0) << session.errors();
}

TEST(ScreenEndToEnd, KeysTypedToTheWindowMoveTheViewAndEscEnds) {
  ScreenSession session;
  ASSERT_TRUE(session.missing().empty())
      << "missing " << session.missing() << " (Debian packages xvfb, xdotool, x11-apps)";
  ASSERT_TRUE(session.start());
  EXPECT_EQ(session.scale(), 2) << "the largest whole factor that fits 1600 x 900";
  ASSERT_TRUE(session.shows_view({0, 0}));

  // Every key of the table, its steps and its limits; the Right arrow and l stop at the last left column.
  const Step steps[] = {
      {"l", {8, 0}},
      {"Right", {56, 0}},
      {"Right", {kLeftLimit, 0}},
      {"l", {kLeftLimit, 0}},
      {"Down", {kLeftLimit, 26}},
      {"j", {kLeftLimit, 27}},
      {"Home", {0, 0}},
      {"L", {8, 0}},
      {"End", {kLeftLimit, kTopLimit}},
      {"J", {kLeftLimit, kTopLimit}},
      {"k", {kLeftLimit, kTopLimit - 1}},
      {"Prior", {kLeftLimit, 0}},
      {"Left", {kLeftLimit - 48, 0}},
      {"H", {kLeftLimit - 56, 0}},
      {"Next", {kLeftLimit - 56, kTopLimit}},
      {"Up", {kLeftLimit - 56, kTopLimit - 26}},
      {"K", {kLeftLimit - 56, kTopLimit - 27}},
      {"h", {kLeftLimit - 64, kTopLimit - 27}},
      {"Left", {0, kTopLimit - 27}},
      {"Up", {0, 0}},
  };
  type_steps(session, steps);
  if (testing::Test::HasFatalFailure()) return;

  escape_ends(session);
  if (testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(session.output(), "") << "no printer bytes for the screen";
  EXPECT_EQ(session.output_file(), ScreenSession::kOutputContents) << "the output file is not touched";
}

// A dump no wider than the screen but taller: the vertical keys bring its lower rows into view, with the
// same limits as for a wide dump; the keys of the sides do nothing.
TEST(ScreenEndToEnd, ANarrowTallDumpMovesUpAndDown) {
  ScreenSession session(Dump(600, 480));
  ASSERT_TRUE(session.missing().empty())
      << "missing " << session.missing() << " (Debian packages xvfb, xdotool, x11-apps)";
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(session.shows_view({0, 0}));
  constexpr long kLast = 480 - 350;
  const Step steps[] = {
      {"l", {0, 0}},        {"Right", {0, 0}},       {"j", {0, 1}},         {"J", {0, 2}},
      {"Down", {0, 28}},    {"k", {0, 27}},          {"End", {0, kLast}},   {"Down", {0, kLast}},
      {"Left", {0, kLast}}, {"Up", {0, kLast - 26}}, {"Home", {0, 0}},      {"Up", {0, 0}},
      {"Next", {0, kLast}}, {"h", {0, kLast}},       {"K", {0, kLast - 1}}, {"Prior", {0, 0}},
  };
  type_steps(session, steps);
  if (testing::Test::HasFatalFailure()) return;
  escape_ends(session);
}

// The window takes the largest whole factor that leaves a tenth of the screen free: on a wide screen its
// height decides (3 x 350 = 1050 lines leave a tenth of 1170 free, not of 1100), on a tall one its width
// (2 x 640 = 1280 columns leave a tenth of 1450 free, not of 1300).
TEST(ScreenEndToEnd, TheScaleLeavesATenthOfTheScreenFree) {
  struct Case {
    const char* screen;
    long scale;
  };
  for (const Case& c :
       {Case{"3000x1170", 3}, Case{"3000x1100", 2}, Case{"1300x2000", 1}, Case{"1450x2000", 2}}) {
    SCOPED_TRACE(c.screen);
    ScreenSession session(Dump(kWidth, kHeight), c.screen);
    ASSERT_TRUE(session.missing().empty())
        << "missing " << session.missing() << " (Debian packages xvfb, xdotool, x11-apps)";
    ASSERT_TRUE(session.start());
    EXPECT_EQ(session.scale(), c.scale);
    ASSERT_TRUE(session.shows_view({0, 0}));
    ASSERT_TRUE(session.type("Escape"));
    std::optional<int> status = session.rfprint().wait(kExitLimit);
    ASSERT_TRUE(status.has_value()) << "rfprint still runs after Esc";
    EXPECT_EQ(*status, 0) << session.errors();
  }
}

TEST(ScreenEndToEnd, ClosingTheWindowEndsWithStatusZero) {
  ScreenSession session;
  ASSERT_TRUE(session.missing().empty())
      << "missing " << session.missing() << " (Debian packages xvfb, xdotool, x11-apps)";
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(session.shows_view({0, 0}));
  ASSERT_TRUE(session.type("End"));
  ASSERT_TRUE(session.shows_view({kLeftLimit, kTopLimit}));

  ASSERT_TRUE(ask_to_close(session.display(), session.window()));
  std::optional<int> status = session.rfprint().wait(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "rfprint still runs after its window was closed";
  EXPECT_EQ(*status, 0) << session.errors();
}

// Ending the display is no matter of luck: Esc, or the window closed right after it appears, ends every
// run with status 0, however the end meets the window's start.
TEST(ScreenEndToEnd, EscAndClosingEndWithStatusZeroEveryTime) {
  constexpr int kRuns = 10;
  for (int run = 0; run < kRuns; ++run) {
    for (const bool close : {false, true}) {
      SCOPED_TRACE(std::string(close ? "closed" : "Esc") + ", run " + std::to_string(run));
      ScreenSession session;
      ASSERT_TRUE(session.missing().empty())
          << "missing " << session.missing() << " (Debian packages xvfb, xdotool, x11-apps)";
      ASSERT_TRUE(session.start());
      if (run % 2 == 1) {  // every other run ends at once, before the first picture is checked
        ASSERT_TRUE(session.shows_view({0, 0}));
      }
      if (close) {
        ASSERT_TRUE(ask_to_close(session.display(), session.window()));
      } else {
        ASSERT_TRUE(session.type("Escape"));
      }
      std::optional<int> status = session.rfprint().wait(kExitLimit);
      ASSERT_TRUE(status.has_value()) << "rfprint still runs after the end of the display";
      EXPECT_EQ(*status, 0) << session.errors();
      EXPECT_EQ(session.errors().find("failed"), std::string::npos) << session.errors();
    }
  }
}

}  // namespace

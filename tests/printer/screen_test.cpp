// The screen display: after each key, the visible 640 x 350 window of the emulated adapter must be the
// expected crop of the image. A scripted keyboard drives the logic with no window; the real window is
// checked under Xvfb, its keys injected as window-system events and its pixels read from the X server's
// framebuffer.
#include "kvfile/printer/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kvfile/printer/ega.h"
#include "kvfile/printer/presenter.h"
#include "kvfile/raster/raster.h"
#include "programs/rfprint/rfprint.h"
#include "tests/support/raster_builder.h"
#include "tests/support/run.h"

#ifdef KV_HAVE_SDL2
#include <SDL.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The X and SDL libraries keep allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXcursor\nleak:libXi\n";
}
#endif

namespace {

using kvfile::Ega;
using kvtest::RasterFile;

constexpr int kEsc = 27;
const std::vector<int> kLeft = {0, 75}, kRight = {0, 77}, kUp = {0, 72}, kDown = {0, 80};
const std::vector<int> kPgUp = {0, 73}, kPgDn = {0, 81}, kHome = {0, 71}, kEnd = {0, 79};
const std::vector<int> kH = {'h'}, kShiftH = {'H'}, kL = {'l'}, kShiftL = {'L'}, kJ = {'j'}, kK = {'k'};

// Colour number of each pixel value; 3 stays the black background.
int colour_of(unsigned value) {
  constexpr int kColours[4] = {15, 7, 8, 0};
  return kColours[value & 3];
}

// Runs of 1 to 5 equal pixels of all four values, in no pattern that a shift of whole bytes reproduces.
RasterFile picture(long width, long height, int depth = 2) {
  return RasterFile(width, height, depth, [](long x, long y) {
    auto h = static_cast<uint32_t>((x / (1 + y % 5)) * 7919 + y * 104729);
    h ^= h >> 7;
    return (h * 2654435761u) >> 30;
  });
}

kvfile::Image load(const RasterFile& file) {
  std::istringstream in(file.bytes(), std::ios::in | std::ios::binary);
  kvfile::Image image;
  const kvfile::Load status = kvfile::load_raster(in, false, nullptr, image);
  EXPECT_EQ(status, kvfile::Load::kOk) << kvfile::load_error(status, "<stdin>").message;
  return image;
}

// The window that must show at this left column and top line: the image as the display holds it (wide
// images up to 800 x 537, narrow ones up to 818 rows), black elsewhere.
std::vector<uint8_t> expected_window(const RasterFile& file, long left, long top) {
  bool wide = file.width() > 640;
  long width = wide ? std::min(file.width(), 800L) : file.width();
  long height = std::min(file.height(), wide ? 537L : 818L);
  std::vector<uint8_t> window(640 * 350, 0);
  for (long y = 0; y < 350; ++y) {
    for (long x = 0; x < 640; ++x) {
      long column = left + x, row = top + y;
      if (column < width && row < height) {
        window[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(colour_of(file.at(column, row)));
      }
    }
  }
  return window;
}

testing::AssertionResult same_window(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& want) {
  if (shown.size() != want.size())
    return testing::AssertionFailure() << "window of " << shown.size() << " pixels";
  for (size_t i = 0; i < want.size(); ++i) {
    if (shown[i] != want[i]) {
      return testing::AssertionFailure()
             << "pixel " << i % 640 << " of screen line " << i / 640 << " shows colour " << int{shown[i]}
             << ", expected " << int{want[i]};
    }
  }
  return testing::AssertionSuccess();
}

// A keyboard that types a script and then Esc, and keeps what the screen showed at every key.
class ScriptedPresenter : public kvfile::Presenter {
 public:
  explicit ScriptedPresenter(std::vector<int> keys, bool screen = true)
      : keys_(std::move(keys)), screen_(screen) {}

  bool open() override { return screen_; }

  int read_key(const Ega& adapter) override {
    if (!scan_next_) {
      windows.push_back(adapter.visible_window());
      modes.push_back(adapter.mode());
      if (!first) first = std::make_unique<Ega>(adapter);
    }
    int key = next_ < keys_.size() ? keys_[next_++] : kEsc;
    scan_next_ = !scan_next_ && key == 0;
    return key;
  }

  std::vector<std::vector<uint8_t>> windows;  // before each key, Esc included
  std::vector<int> modes;
  std::unique_ptr<Ega> first;  // the adapter as it was at the first key

 private:
  std::vector<int> keys_;
  bool screen_;
  size_t next_ = 0;
  bool scan_next_ = false;
};

// A key and where the view must be after it.
struct Step {
  std::vector<int> key;
  long left, top;
};

// Shows the image, types the steps, then Esc, and checks the window before the first key and after each.
void run_steps(const RasterFile& file, const std::vector<Step>& steps) {
  kvfile::Image image = load(file);
  std::vector<int> keys;
  for (const Step& s : steps) keys.insert(keys.end(), s.key.begin(), s.key.end());
  ScriptedPresenter presenter(keys);
  std::ostringstream err;
  ASSERT_EQ(kvfile::show_screen(image, err, presenter), 0);
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(presenter.windows.size(), steps.size() + 1);
  EXPECT_TRUE(same_window(presenter.windows[0], expected_window(file, 0, 0))) << "at the start";
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_TRUE(same_window(presenter.windows[i + 1], expected_window(file, steps[i].left, steps[i].top)))
        << "after step " << i << ", view at column " << steps[i].left << ", line " << steps[i].top;
  }
  for (int mode : presenter.modes) EXPECT_EQ(mode, 0x10);
}

// A narrow image no higher than the screen has nowhere to move: no key but Esc changes the view.
TEST(ScreenLogic, NarrowImagesOfTheScreensHeightStayPutWhateverTheKey) {
  const std::vector<int> keys = {'h', 'H', 'l', 'L', 'j', 'J', 'k', 'K', 0, 75, 0,   77, 0, 72,
                                 0,   80,  0,   73,  0,   81,  0,   71,  0, 79, 'x', 0,  59};
  struct Case {
    const char* what;
    RasterFile file;
  };
  const Case cases[] = {
      {"640 x 350, exactly the screen", picture(640, 350)},
      {"depth 1: 0 bright white, 1 light grey", picture(333, 200, 1)},
      {"all black: nothing drawn", RasterFile(640, 350, 2, [](long, long) { return 3u; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvfile::Image image = load(c.file);
    ScriptedPresenter presenter(keys);
    std::ostringstream err;
    ASSERT_EQ(kvfile::show_screen(image, err, presenter), 0);
    for (const auto& window : presenter.windows) {
      ASSERT_TRUE(same_window(window, expected_window(c.file, 0, 0)));
    }
  }
}

// A narrow image taller than the screen moves up and down as a wide one does, from line 0 to height - 350,
// and its rows past the 350th come into view; the keys of the sides do nothing.
TEST(ScreenLogic, NarrowTallImagesMoveUpAndDown) {
  RasterFile file = picture(600, 480);
  run_steps(file, {
                      {kL, 0, 0},      {kRight, 0, 0},  {kH, 0, 0},      {kLeft, 0, 0}, {kK, 0, 0},
                      {kUp, 0, 0},     {kPgUp, 0, 0},   {kJ, 0, 1},      {{'J'}, 0, 2}, {kK, 0, 1},
                      {{'K'}, 0, 0},   {kDown, 0, 26},  {kDown, 0, 52},  {kUp, 0, 26},  {kUp, 0, 0},
                      {kPgDn, 0, 130}, {kDown, 0, 130}, {kJ, 0, 130},    {kL, 0, 130},  {kRight, 0, 130},
                      {kK, 0, 129},    {kEnd, 0, 130},  {kUp, 0, 104},   {kHome, 0, 0}, {kEnd, 0, 130},
                      {kPgUp, 0, 0},   {kShiftL, 0, 0}, {kShiftH, 0, 0},
                  });
  // Ten lines down by j, then the Up arrow from line 10 to line 0.
  std::vector<Step> steps;
  for (long top = 1; top <= 10; ++top) steps.push_back({kJ, 0, top});
  steps.push_back({kUp, 0, 0});
  run_steps(picture(640, 480), steps);
  // One row more than the screen: one line to move.
  run_steps(picture(640, 351), {{kJ, 0, 1}, {kJ, 0, 1}, {kDown, 0, 1}, {kUp, 0, 0}, {kEnd, 0, 1}});
  // Up to the last line that display memory holds.
  run_steps(picture(64, 1000), {{kEnd, 0, 468}, {kDown, 0, 468}, {kK, 0, 467}, {kHome, 0, 0}});

  // Rows past the 350th are drawn at the start, below the visible lines.
  kvfile::Image image = load(file);
  ScriptedPresenter presenter({});
  std::ostringstream err;
  ASSERT_EQ(kvfile::show_screen(image, err, presenter), 0);
  for (long y = 350; y < file.height(); ++y) {
    for (long x = 0; x < 640; ++x) {
      int want = x < file.width() ? colour_of(file.at(x, y)) : 0;
      ASSERT_EQ(presenter.first->colour_at(x, y), want) << "pixel " << x << " of line " << y;
    }
  }
}

// 80 columns beyond the screen: h and l by 8, arrows by 48 at most, Home and End in one step; no line to
// scroll to.
TEST(ScreenLogic, Wide720x300) {
  std::vector<Step> steps;
  for (long left = 8; left <= 80; left += 8) steps.push_back({kL, left, 0});
  steps.insert(steps.end(), {
                                {kL, 80, 0},  // at the limit
                                {kShiftL, 80, 0},
                                {kHome, 0, 0},
                                {kH, 0, 0},
                                {kLeft, 0, 0},
                                {kEnd, 80, 0},
                                {kH, 72, 0},
                                {kShiftH, 64, 0},
                                {kLeft, 16, 0},
                                {kLeft, 0, 0},
                                {kRight, 48, 0},
                                {kRight, 80, 0},
                                {kJ, 80, 0},
                                {kDown, 80, 0},
                                {kPgDn, 80, 0},
                                {kEnd, 80, 0},
                            });
  run_steps(picture(720, 300), steps);
}

// The off-screen store: line 550 + i holds rows i and 150 + i, columns 0 to 79 and 640 to 719.
TEST(ScreenLogic, StoreOfTheOffScreenColumns) {
  RasterFile file = picture(720, 300);
  kvfile::Image image = load(file);
  ScriptedPresenter presenter({});
  std::ostringstream err;
  ASSERT_EQ(kvfile::show_screen(image, err, presenter), 0);
  const Ega& adapter = *presenter.first;
  for (long i = 0; i < 150; ++i) {
    for (long x = 0; x < 640; ++x) {
      long block = x / 80, k = x % 80;
      int want = 0;
      if (block < 4) {
        long row = block % 2 == 0 ? i : 150 + i;
        long column = block < 2 ? k : 640 + k;
        want = colour_of(file.at(column, row));
      }
      ASSERT_EQ(adapter.colour_at(x, 550 + i), want) << "pixel " << x << " of store line " << 550 + i;
    }
  }
  for (long x = 0; x < 640; ++x) ASSERT_EQ(adapter.colour_at(x, 700), 0) << "pixel " << x << " of line 700";
}

// The largest wide image the layout holds (and its odd last row, stored on a line of its own): lines by
// j/k and 26 at a time, pages, arrows at both limits, End and Home.
TEST(ScreenLogic, Wide800x537) {
  std::vector<Step> steps = {
      {kJ, 0, 1},      {kK, 0, 0},        {kK, 0, 0},         {kUp, 0, 0},      {kPgUp, 0, 0},
      {kDown, 0, 26},  {kDown, 0, 52},    {kUp, 0, 26},       {kUp, 0, 0},      {kPgDn, 0, 187},
      {kDown, 0, 187}, {kJ, 0, 187},      {kUp, 0, 161},      {kPgUp, 0, 0},    {kRight, 48, 0},
      {kRight, 96, 0}, {kRight, 144, 0},  {kRight, 160, 0},   {kRight, 160, 0}, {kL, 160, 0},
      {kLeft, 112, 0}, {kLeft, 64, 0},    {kLeft, 16, 0},     {kLeft, 0, 0},    {kEnd, 160, 187},
      {kH, 152, 187},  {kLeft, 104, 187}, {kRight, 152, 187}, {kL, 160, 187},   {kHome, 0, 0},
      {kHome, 0, 0},
  };
  for (long top = 1; top <= 10; ++top) steps.push_back({kJ, 0, top});
  steps.push_back({kUp, 0, 0});  // from line 10 to line 0
  steps.push_back({kDown, 0, 26});
  steps.push_back({kPgDn, 0, 187});
  steps.push_back({kDown, 0, 187});  // stops at height - 350
  run_steps(picture(800, 537), steps);
}

// Widths whose extra columns are no whole number of bytes: the view goes to the next byte, past the image's
// last column, which stays black.
TEST(ScreenLogic, WideByAFewColumns) {
  std::vector<Step> steps;
  for (long left = 8; left <= 64; left += 8) steps.push_back({kL, left, 0});
  steps.insert(steps.end(), {{kL, 64, 0},
                             {kJ, 64, 1},
                             {kEnd, 64, 11},
                             {kHome, 0, 0},
                             {kRight, 48, 0},
                             {kRight, 64, 0},
                             {kH, 56, 0},
                             {kLeft, 8, 0}});
  run_steps(picture(700, 361), steps);
  run_steps(picture(641, 351), {{kL, 8, 0}, {kL, 8, 0}, {kJ, 8, 1}, {kJ, 8, 1}, {kHome, 0, 0}, {kEnd, 8, 1}});
}

// Images larger than display memory holds are cut to it: nothing is written past its end.
TEST(ScreenLogic, LargeImagesAreClipped) {
  run_steps(picture(1000, 700), {{kEnd, 160, 187}, {kLeft, 112, 187}, {kHome, 0, 0}, {kPgDn, 0, 187}});

  RasterFile tall = picture(64, 1000);
  kvfile::Image image = load(tall);
  ScriptedPresenter presenter({'j'});
  std::ostringstream err;
  ASSERT_EQ(kvfile::show_screen(image, err, presenter), 0);
  const Ega& adapter = *presenter.first;
  for (long y : {0L, 1L, 817L}) {
    for (long x = 0; x < 640; ++x) {
      int want = x < 64 ? colour_of(tall.at(x, y)) : 0;
      ASSERT_EQ(adapter.colour_at(x, y), want) << "pixel " << x << " of line " << y;
    }
  }
  for (long offset = 818 * 80; offset < Ega::kPlaneSize; ++offset) {
    for (int p = 0; p < 4; ++p)
      ASSERT_EQ(adapter.plane_byte(p, offset), 0) << "plane " << p << " byte " << offset;
  }
}

TEST(ScreenLogic, NoScreenNoDisplay) {
  kvfile::Image image = load(picture(100, 100));
  ScriptedPresenter presenter({'l'}, false);
  std::ostringstream err;
  EXPECT_EQ(kvfile::show_screen(image, err, presenter), 1);
  EXPECT_EQ(err.str(), "failed to set EGA videomode\n");
  EXPECT_TRUE(presenter.windows.empty()) << "keys were read";
}

// Restores the environment variables it changes.
class Environment {
 public:
  void set(const char* name, const char* value) {
    if (saved_.end() ==
        std::find_if(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; })) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The program as a whole, with a scripted keyboard: Esc ends it with status 0. A file named as the output
// is neither opened nor made: the screen has no printer bytes.
TEST(ScreenProgram, EscEndsWithStatus0) {
  std::string path = kvtest::temp_path("screen.ras");
  std::string out = kvtest::temp_path("screen-out.prn");
  kvtest::write_file(path, picture(720, 400).bytes());
  rfprint::Host host;
  host.presenter = [&] { return std::make_unique<ScriptedPresenter>(std::vector<int>{'l', 0, 80}); };
  const auto run = [&](auto&&... a) { return rfprint::run_with(host, a...); };
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an output file there" : "no output file");
    std::filesystem::remove(out);
    if (existed) kvtest::write_file(out, "precious\n");
    kvtest::RunResult r = kvtest::run_program(run, {"rfprint", "-pScreen", path, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
    if (existed) {
      EXPECT_EQ(kvtest::read_file(out), "precious\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
  std::remove(path.c_str());
  std::remove(out.c_str());
}

// With no display that a person could see, the window is not opened: message and status 1.
TEST(ScreenProgram, NoDisplay) {
  std::string path = kvtest::temp_path("nodisplay.ras");
  kvtest::write_file(path, picture(100, 50).bytes());
  for (const char* driver : {"offscreen", "dummy", "x11", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(driver ? driver : "no driver named");
    Environment env;
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", driver);
    kvtest::RunResult r = kvtest::run_program(rfprint::run, {"rfprint", "-pScreen", path});
    EXPECT_EQ(r.status, 1);
    const std::string message = "failed to set EGA videomode\n";
    ASSERT_GE(r.err.size(), message.size());
    EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
  }
  std::remove(path.c_str());
}

#ifdef KV_HAVE_SDL2

// SDL is loaded only for the window: where its library is missing, the display names it and ends as
// without a display, whatever display there is.
TEST(ScreenProgram, WithoutTheWindowLibrary) {
  std::string path = kvtest::temp_path("nolibrary.ras");
  kvtest::write_file(path, picture(100, 50).bytes());
  rfprint::Host host;
  host.presenter = [] { return std::make_unique<kvfile::WindowPresenter>("libKV-none.so.0"); };
  const auto run = [&](auto&&... a) { return rfprint::run_with(host, a...); };
  kvtest::RunResult r = kvtest::run_program(run, {"rfprint", "-pScreen", path});
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "libKV-none.so.0 : cannot load the window library (Debian package libsdl2-2.0-0)\n"
      "failed to set EGA videomode\n";
  ASSERT_GE(r.err.size(), message.size());
  EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
}

// An X server of our own, Xvfb, its framebuffer in a file that we can read.
class Xvfb {
 public:
  Xvfb() {
    std::string dir = kvtest::temp_path("xvfb-XXXXXX");
    if (::mkdtemp(dir.data()) == nullptr) return;
    dir_ = dir;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-fbdir",
               dir_.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& display() const { return display_; }

  // The screen as the server has it: an XWD file, header fields of 32 bits, then the colour map, then the
  // pixels.
  class Frame {
   public:
    explicit Frame(std::string bytes) : bytes_(std::move(bytes)) {
      if (bytes_.size() < 100) return;
      big_ = field(1) == 7;  // the file version tells the byte order of the header
      size_t header = field(0), bpp = field(11), ncolours = field(19);
      line_ = field(12);
      masks_ = {field(14), field(15), field(16)};
      lsb_first_ = field(7) == 0;
      data_ = header + ncolours * 12;
      if (bpp == 32 && bytes_.size() >= data_ + line_ * field(5)) {
        width = static_cast<long>(field(4));
        height = static_cast<long>(field(5));
      }
    }
    long width = 0, height = 0;
    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t at(long x, long y) const {
      size_t offset = data_ + static_cast<size_t>(y) * line_ + static_cast<size_t>(x) * 4;
      uint32_t v = 0;
      for (size_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<uint8_t>(bytes_[offset + (lsb_first_ ? 3 - k : k)]);
      uint32_t rgb = 0;
      for (uint32_t mask : masks_) rgb = rgb << 8 | ((mask ? (v & mask) / (mask & (~mask + 1)) : 0) & 0xFF);
      return rgb;
    }

   private:
    uint32_t field(size_t i) const {
      uint32_t v = 0;
      for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(bytes_[i * 4 + (big_ ? k : 3 - k)]);
      return v;
    }
    std::string bytes_;
    bool big_ = true, lsb_first_ = true;
    size_t line_ = 0, data_ = 0;
    std::array<uint32_t, 3> masks_{};
  };
  Frame frame() const {
    std::ifstream f(dir_ + "/Xvfb_screen0", std::ios::binary);
    std::string bytes(static_cast<size_t>(std::filesystem::file_size(dir_ + "/Xvfb_screen0")), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Frame(std::move(bytes));
  }

 private:
  pid_t pid_ = -1;
  std::string dir_;
  std::string display_;
};

// The colour numbers the window shows, read back from the server; 255 where a scaled pixel is not one of
// the four greys over its whole square.
std::vector<uint8_t> shown_window(const Xvfb::Frame& frame, kvfile::WindowPresenter::Placement at) {
  std::vector<uint8_t> window(640 * 350, 255);
  long s = at.scale;
  if (frame.width < at.x + 640 * s || frame.height < at.y + 350 * s) return window;
  for (long y = 0; y < 350; ++y) {
    for (long x = 0; x < 640; ++x) {
      long px = at.x + x * s, py = at.y + y * s;
      uint32_t rgb = frame.at(px, py);
      if (frame.at(px + s - 1, py) != rgb || frame.at(px, py + s - 1) != rgb ||
          frame.at(px + s - 1, py + s - 1) != rgb) {
        continue;
      }
      // The greys of the default palette: 0 black, 7 light grey, 8 dark grey, 15 bright white.
      constexpr std::pair<int, uint32_t> kGreys[] = {
          {0, 0x000000}, {7, 0xAAAAAA}, {8, 0x555555}, {15, 0xFFFFFF}};
      for (const auto& [c, grey] : kGreys) {
        if (rgb == grey) window[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(c);
      }
    }
  }
  return window;
}

// The real window, with each key sent as a window-system event and a look at the server's screen before
// each: what it shows comes from the window as it was drawn for the previous key.
class ProbePresenter : public kvfile::Presenter {
 public:
  struct Event {
    SDL_Keycode key;
    Uint16 mod;
    Uint32 type;  // SDL_KEYDOWN, SDL_QUIT, or SDL_WINDOWEVENT for a close
  };
  ProbePresenter(const Xvfb& server, std::vector<Event> events, std::vector<std::vector<uint8_t>>& shown,
                 kvfile::WindowPresenter::Placement& placement)
      : server_(server), events_(std::move(events)), shown_(shown), placement_(placement) {}

  bool open() override {
    bool opened = window_.open();
    placement_ = window_.placement();
    return opened;
  }

  int read_key(const Ega& adapter) override {
    if (!scan_next_) {
      if (sent_ > 0) shown_.push_back(shown_window(server_.frame(), placement_));
      send(sent_ < events_.size() ? events_[sent_] : Event{SDLK_ESCAPE, KMOD_NONE, SDL_KEYDOWN});
      ++sent_;
    }
    int key = window_.read_key(adapter);
    scan_next_ = !scan_next_ && key == 0;
    return key;
  }

 private:
  static void send(const Event& e) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = e.type;
    if (e.type == SDL_KEYDOWN) {
      event.key.state = SDL_PRESSED;
      event.key.keysym.sym = e.key;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(e.key);
      event.key.keysym.mod = e.mod;
    } else if (e.type == SDL_WINDOWEVENT) {
      event.window.event = SDL_WINDOWEVENT_CLOSE;
    }
    SDL_PushEvent(&event);
  }

  const Xvfb& server_;
  std::vector<Event> events_;
  std::vector<std::vector<uint8_t>>& shown_;
  kvfile::WindowPresenter::Placement& placement_;
  kvfile::WindowPresenter window_;
  size_t sent_ = 0;
  bool scan_next_ = false;
};

TEST(ScreenWindow, ShowsTheViewAndTakesItsKeys) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started (Debian package xvfb)";
  Environment env;
  env.set("DISPLAY", server.display().c_str());
  env.set("WAYLAND_DISPLAY", nullptr);
  env.set("SDL_VIDEODRIVER", "x11");

  RasterFile file = picture(720, 400);
  std::string path = kvtest::temp_path("window.ras");
  kvtest::write_file(path, file.bytes());
  using Event = ProbePresenter::Event;
  struct Ending {
    const char* what;
    Event event;
  };
  const Ending endings[] = {{"Esc", {SDLK_ESCAPE, KMOD_NONE, SDL_KEYDOWN}},
                            {"window closed", {0, KMOD_NONE, SDL_WINDOWEVENT}},
                            {"quit", {0, KMOD_NONE, SDL_QUIT}}};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    // A view is shown before each event: the view after the events before it.
    const std::vector<Event> events = {
        {SDLK_RIGHT, KMOD_NONE, SDL_KEYDOWN}, {SDLK_l, KMOD_LSHIFT, SDL_KEYDOWN},
        {SDLK_DOWN, KMOD_NONE, SDL_KEYDOWN},  {SDLK_j, KMOD_NONE, SDL_KEYDOWN},
        {SDLK_END, KMOD_NONE, SDL_KEYDOWN},   {SDLK_h, KMOD_CAPS, SDL_KEYDOWN},
        {SDLK_HOME, KMOD_NONE, SDL_KEYDOWN},  {SDLK_PAGEDOWN, KMOD_NONE, SDL_KEYDOWN},
        {SDLK_k, KMOD_RSHIFT, SDL_KEYDOWN},   ending.event};
    const long views[][2] = {{0, 0},   {48, 0},  {56, 0}, {56, 26}, {56, 27},
                             {80, 50}, {72, 50}, {0, 0},  {0, 50}};
    std::vector<std::vector<uint8_t>> shown;
    kvfile::WindowPresenter::Placement placement;
    rfprint::Host host;
    host.presenter = [&] { return std::make_unique<ProbePresenter>(server, events, shown, placement); };
    const auto run = [&](auto&&... a) { return rfprint::run_with(host, a...); };
    kvtest::RunResult r = kvtest::run_program(run, {"rfprint", "-pScreen", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(placement.scale, 2) << "the largest whole factor that fits 1600 x 900";
    ASSERT_EQ(shown.size(), std::size(views));
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(same_window(shown[i], expected_window(file, views[i][0], views[i][1])))
          << "before event " << i << ", view at column " << views[i][0] << ", line " << views[i][1];
    }
  }
  std::remove(path.c_str());
}

#else

TEST(ScreenWindow, ShowsTheViewAndTakesItsKeys) {
  FAIL() << "rfprint was built without SDL2 (libsdl2-dev)";
}

#endif

}  // namespace

// The monitor and keyboard of the screen display: shows what the emulated adapter puts on the screen and
// hands the keys to the display's key loop.
#pragma once

#include <memory>
#include <string>

#include "kvfile/printer/ega.h"

namespace kvfile {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Opens the screen. False when there is none that a person can see: then the adapter is absent.
  virtual bool open() = 0;

  // Shows the adapter's visible window and waits for a key. Codes as the console gives them, read without
  // echo: a plain key is its character code (Esc 27, 'h' 104, 'H' 72, ...), an extended key is 0, and the
  // next call returns its scan code (Left arrow 75, Right 77, Up 72, Down 80, PgUp 73, PgDn 81, Home 71,
  // End 79).
  virtual int read_key(const Ega& adapter) = 0;

  // Why open() failed, as a line for the user ending in a newline, where there is more to say than that
  // no display can be used; otherwise empty.
  virtual std::string trouble() const { return {}; }
};

// Red, green and blue of the sixteen colours of mode 10h in the BIOS's default palette.
struct PaletteColour {
  unsigned char r, g, b;
};
PaletteColour default_palette(int colour);

// A window on the desktop (SDL2), 640 x 350 pixels scaled up by a whole factor that fits the screen. Its
// keys are Esc, h/j/k/l in both cases, the arrows, PgUp, PgDn, Home and End; closing it counts as Esc.
// Without a display, or on a video driver that shows nothing (offscreen, dummy), open() fails; so it does in
// a build without SDL2. SDL is loaded by open(), from the shared library of that name: where it cannot be
// loaded, open() fails and trouble() says so.
class WindowPresenter final : public Presenter {
 public:
  static constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
  explicit WindowPresenter(const char* library = kSdlLibrary);
  ~WindowPresenter() override;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  bool open() override;
  int read_key(const Ega& adapter) override;
  std::string trouble() const override { return trouble_; }

  // Where the picture is on the desktop, and its scale: screen pixel (x, y) of the adapter covers the
  // window's pixels x * scale to x * scale + scale - 1 (and so for y). All 0 before open().
  struct Placement {
    int x = 0, y = 0, scale = 0;
  };
  Placement placement() const;

 private:
  struct Window;
  const char* library_;
  std::string trouble_;
  std::unique_ptr<Window> window_;
  int pending_scan_ = -1;  // the scan code of an extended key whose 0 was returned
};

}  // namespace kvfile

#include "kvfile/printer/presenter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kvfile/platform/platform.h"

#ifdef KV_HAVE_SDL2
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include "kvfile/loader.h"
#endif

namespace kvfile {

// The sixteen colours of the default palette: black, blue, green, cyan, red, magenta, brown, light grey,
// dark grey, and the bright blue, green, cyan, red, magenta, yellow and white.
PaletteColour default_palette(int colour) {
  static constexpr PaletteColour kPalette[16] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  return kPalette[colour & 0x0F];
}

#ifdef KV_HAVE_SDL2

namespace {

constexpr int kEsc = 27;

// Keys of the key loop: plain keys give their character, extended keys 0 and a scan code.
struct KeyRow {
  SDL_Keycode key;
  int lower, upper;  // the character without and with shift (or caps lock); 0 for an extended key
  int scan;
};
constexpr KeyRow kKeys[] = {
    {SDLK_ESCAPE, kEsc, kEsc, 0}, {SDLK_h, 'h', 'H', 0},   {SDLK_j, 'j', 'J', 0},     {SDLK_k, 'k', 'K', 0},
    {SDLK_l, 'l', 'L', 0},        {SDLK_LEFT, 0, 0, 75},   {SDLK_RIGHT, 0, 0, 77},    {SDLK_UP, 0, 0, 72},
    {SDLK_DOWN, 0, 0, 80},        {SDLK_PAGEUP, 0, 0, 73}, {SDLK_PAGEDOWN, 0, 0, 81}, {SDLK_HOME, 0, 0, 71},
    {SDLK_END, 0, 0, 79},
};

// Drivers that draw where no one can see it.
bool shows_nothing(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The SDL functions the window uses, looked up in the library when a window is first asked for
// (kvfile/loader.h): a print never loads SDL and the libraries it pulls in, and a machine without SDL still
// prints.
struct Sdl {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_Init) Init = nullptr;
  decltype(&SDL_Quit) Quit = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
  decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
  decltype(&SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
  decltype(&SDL_GetWindowPosition) GetWindowPosition = nullptr;
  decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat = nullptr;
  decltype(&SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&SDL_LockSurface) LockSurface = nullptr;
  decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
  decltype(&SDL_MapRGB) MapRGB = nullptr;
  decltype(&SDL_UpperBlitScaled) BlitScaled = nullptr;
  decltype(&SDL_WaitEvent) WaitEvent = nullptr;
  decltype(&SDL_PollEvent) PollEvent = nullptr;
};

void bind_sdl(kvfile::FunctionFinder& find, Sdl& sdl) {
  find(sdl.SetHint, "SDL_SetHint");
  find(sdl.Init, "SDL_Init");
  find(sdl.Quit, "SDL_Quit");
  find(sdl.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
  find(sdl.GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds");
  find(sdl.CreateWindow, "SDL_CreateWindow");
  find(sdl.DestroyWindow, "SDL_DestroyWindow");
  find(sdl.GetWindowWMInfo, "SDL_GetWindowWMInfo");
  find(sdl.GetWindowPosition, "SDL_GetWindowPosition");
  find(sdl.GetWindowSurface, "SDL_GetWindowSurface");
  find(sdl.UpdateWindowSurface, "SDL_UpdateWindowSurface");
  find(sdl.CreateRGBSurfaceWithFormat, "SDL_CreateRGBSurfaceWithFormat");
  find(sdl.FreeSurface, "SDL_FreeSurface");
  find(sdl.LockSurface, "SDL_LockSurface");
  find(sdl.UnlockSurface, "SDL_UnlockSurface");
  find(sdl.MapRGB, "SDL_MapRGB");
  find(sdl.BlitScaled, "SDL_UpperBlitScaled");
  find(sdl.WaitEvent, "SDL_WaitEvent");
  find(sdl.PollEvent, "SDL_PollEvent");
}

// The functions of the library, or nullptr and the reason, as a line for the user.
const Sdl* load_sdl(const char* library_name, std::string& trouble) {
  const kvfile::Library<Sdl>& library = kvfile::load_library(library_name, bind_sdl);
  if (!library.opened) {
    trouble =
        std::string(library_name) + " : cannot load the window library (Debian package libsdl2-2.0-0)\n";
    return nullptr;
  }
  if (library.missing != nullptr) {
    trouble = std::string(library_name) + " : no " + library.missing +
              " in the window library (SDL 2.0.5 or later)\n";
    return nullptr;
  }
  return &library.functions;
}

}  // namespace

struct WindowPresenter::Window {
  explicit Window(const Sdl& functions) : sdl(functions) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Sdl& sdl;
  bool video = false;  // the SDL video subsystem is initialised
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // 640 x 350, one pixel per adapter pixel
  int scale = 1;
  int x11_connection = -1;  // the descriptor of the X server connection, when the window is on X11

  ~Window() {
    if (frame != nullptr) sdl.FreeSurface(frame);
    if (window != nullptr) sdl.DestroyWindow(window);
    if (video) sdl.Quit();
  }

  void present(const Ega& adapter) {
    SDL_Surface* surface = sdl.GetWindowSurface(window);
    if (surface == nullptr || sdl.LockSurface(frame) != 0) return;
    std::vector<uint8_t> colours = adapter.visible_window();
    Uint32 mapped[16];
    for (int c = 0; c < 16; ++c) {
      PaletteColour rgb = default_palette(c);
      mapped[c] = sdl.MapRGB(frame->format, rgb.r, rgb.g, rgb.b);
    }
    auto* pixels = static_cast<unsigned char*>(frame->pixels);
    for (long y = 0; y < Ega::kScreenLines; ++y) {
      auto* row = reinterpret_cast<Uint32*>(pixels + y * frame->pitch);
      for (long x = 0; x < Ega::kScreenWidth; ++x) {
        row[x] = mapped[colours[static_cast<size_t>(y * Ega::kScreenWidth + x)]];
      }
    }
    sdl.UnlockSurface(frame);
    SDL_Rect target{0, 0, static_cast<int>(Ega::kScreenWidth) * scale,
                    static_cast<int>(Ega::kScreenLines) * scale};
    sdl.BlitScaled(frame, nullptr, surface, &target);
    sdl.UpdateWindowSurface(window);
  }

  // The next event, waiting as long as it takes; false when the event queue fails.
  //
  // On X11, SDL_WaitEvent has SDL wake itself by sending a message to the window over a second connection
  // to the server whenever an event comes in during the wait. When that event is the window manager's
  // WM_DELETE_WINDOW, the window is destroyed over the first connection right after, and the server may
  // take the destruction before the message: its BadWindow reply is read when SDL closes the second
  // connection, and Xlib's default error handler ends the program with status 1. Polling the queue never
  // asks for that message, so on X11 the wait is for the connection to have something to read instead.
  bool next_event(SDL_Event* event) const {
    if (x11_connection < 0) return sdl.WaitEvent(event) != 0;
    while (sdl.PollEvent(event) == 0) {
      // A signal (SDL_QUIT) or an event that did not come over the connection is seen within the timeout.
      pollfd readable{x11_connection, POLLIN, 0};
      ::poll(&readable, 1, 100);
    }
    return true;
  }
};

WindowPresenter::WindowPresenter(const char* library) : library_(library) {}
WindowPresenter::~WindowPresenter() = default;

bool WindowPresenter::open() {
  if (window_) return window_->window != nullptr;
  const Sdl* functions = load_sdl(library_, trouble_);
  if (functions == nullptr) return false;
  window_ = std::make_unique<Window>(*functions);
  const Sdl& sdl = *functions;
  // The picture is drawn in software; the window system gets it as an image, not through OpenGL.
  sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.Init(SDL_INIT_VIDEO) != 0) return false;
  window_->video = true;
  if (shows_nothing(sdl.GetCurrentVideoDriver())) return false;
  SDL_Rect usable{0, 0, 0, 0};
  if (sdl.GetDisplayUsableBounds(0, &usable) == 0) {
    // The largest whole factor that leaves a tenth of the screen free.
    int across = usable.w * 9 / 10 / static_cast<int>(Ega::kScreenWidth);
    int down = usable.h * 9 / 10 / static_cast<int>(Ega::kScreenLines);
    window_->scale = std::max(1, std::min(across, down));
  }
  int width = static_cast<int>(Ega::kScreenWidth) * window_->scale;
  int height = static_cast<int>(Ega::kScreenLines) * window_->scale;
  window_->window =
      sdl.CreateWindow("rfprint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (window_->window == nullptr) return false;
  window_->frame =
      sdl.CreateRGBSurfaceWithFormat(0, static_cast<int>(Ega::kScreenWidth),
                                     static_cast<int>(Ega::kScreenLines), 32, SDL_PIXELFORMAT_XRGB8888);
  if (window_->frame == nullptr) {
    sdl.DestroyWindow(window_->window);
    window_->window = nullptr;
    return false;
  }
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl.GetWindowWMInfo(window_->window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    window_->x11_connection = ConnectionNumber(info.info.x11.display);
  }
#endif
  return true;
}

int WindowPresenter::read_key(const Ega& adapter) {
  if (pending_scan_ >= 0) {
    int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  if (!window_ || window_->window == nullptr) return kEsc;
  window_->present(adapter);
  SDL_Event event;
  while (window_->next_event(&event)) {
    if (event.type == SDL_QUIT) return kEsc;
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return kEsc;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_->present(adapter);
      continue;
    }
    if (event.type != SDL_KEYDOWN) continue;
    for (const KeyRow& row : kKeys) {
      if (row.key != event.key.keysym.sym) continue;
      if (row.scan != 0) {
        pending_scan_ = row.scan;
        return 0;
      }
      bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      bool caps = (event.key.keysym.mod & KMOD_CAPS) != 0;
      return shift != caps ? row.upper : row.lower;
    }
  }
  return kEsc;  // the event queue failed: end the display rather than wait for ever
}

WindowPresenter::Placement WindowPresenter::placement() const {
  Placement p;
  if (!window_ || window_->window == nullptr) return p;
  window_->sdl.GetWindowPosition(window_->window, &p.x, &p.y);
  p.scale = window_->scale;
  return p;
}

#else  // built without SDL2: there is no window to open

struct WindowPresenter::Window {};

WindowPresenter::WindowPresenter(const char* library) : library_(library) {}
WindowPresenter::~WindowPresenter() = default;
bool WindowPresenter::open() {
  trouble_ = kvfile::platform::no_screen_display();  // why, where the build has no window by design
  return false;
}
int WindowPresenter::read_key(const Ega& /*adapter*/) {
  return 27;
}
WindowPresenter::Placement WindowPresenter::placement() const {
  return {};
}

#endif

}  // namespace kvfile

// The screen display: what goes where in display memory and how the keys move the view. Everything here
// works through the display operations of EgaDisplay.
//
// Layout of display memory (80 bytes a line), with R the columns beyond the screen rounded up to whole bytes
// (wide images only) and h2 = height / 2:
//
//   lines 0 to height - 1     line y: the 640-pixel window of image row y, from the left column on
//   lines 550 to 550 + h2 - 1 the store of the off-screen columns; line 550 + i holds
//                               pixels 0 .. R - 1    row i,      columns 0 .. R - 1
//                               pixels R .. 2R - 1   row h2 + i, columns 0 .. R - 1
//                               pixels 2R .. 3R - 1  row i,      columns 640 .. 640 + R - 1
//                               pixels 3R .. 4R - 1  row h2 + i, columns 640 .. 640 + R - 1
//   line 550 + h2             an odd height's last row: pixels 0 .. R - 1 its columns 0 .. R - 1, pixels
//                             R .. 2R - 1 its columns 640 .. 640 + R - 1
//
// The store keeps the R leftmost and the R rightmost columns of every row whatever the view; the columns
// between are always on screen. Wide images are shown up to 800 columns and 537 rows, narrow ones (640
// columns or fewer, drawn from line 0, left-aligned) up to 818 rows: what lies beyond is not shown.
#include "kvfile/printer/screen.h"

#include <algorithm>
#include <ostream>

#include "kvfile/printer/ega.h"

namespace kvfile {

namespace {

constexpr int kEsc = 27;
constexpr unsigned kBackground = 3;  // pixel value left as the cleared screen
// Colour numbers of the pixel values 0 (white), 1 and 2; value 3 is not drawn.
constexpr int kColourOf[3] = {15, 7, 8};

constexpr long kScreenWidth = Ega::kScreenWidth;
constexpr long kScreenLines = Ega::kScreenLines;
constexpr long kStoreLine = 550;
constexpr long kWideMaxWidth = 800;
constexpr long kWideMaxHeight = 537;
constexpr long kNarrowMaxHeight = 818;

constexpr long kByteStep = 8;    // h and l
constexpr long kArrowStep = 48;  // Left and Right arrows
constexpr long kLineStep = 26;   // Up and Down arrows

// Scan codes of the extended keys.
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81;

class Screen {
 public:
  Screen(const kvfile::Image& image, EgaDisplay& display);
  void draw();
  // Until Esc.
  void key_loop(Presenter& presenter, const Ega& adapter);

 private:
  const kvfile::Image& image_;
  EgaDisplay& display_;
  bool wide_ = false;
  long width_ = 0;  // columns and rows of the image that display memory holds
  long height_ = 0;
  long view_width_ = 0;  // columns drawn into each window line
  long store_ = 0;       // R: columns of each block of the store
  long half_ = 0;        // h2
  bool odd_ = false;     // a wide image with an odd number of rows: its last row has a store line of its own
  long left_ = 0;        // image column at screen column 0
  long top_ = 0;         // display line at the top of the screen
  long left_limit_ = 0;
  long top_limit_ = 0;

  unsigned pixel(long column, long row) const;
  void draw_row(long x_start, long y, long x_end, long row, long first_column);
  void scroll_left(long n);
  void scroll_right(long n);
  void move_top(long line);
  void plain_key(int key);
  void extended_key(int scan);
};

Screen::Screen(const kvfile::Image& image, EgaDisplay& display) : image_(image), display_(display) {
  if (image.depth != 1 && image.depth != 2) return;  // nothing to draw
  long rows = std::min(image.height, static_cast<long>(image.rows.size()));
  wide_ = image.width > kScreenWidth;
  if (wide_) {
    width_ = std::min(image.width, kWideMaxWidth);
    height_ = std::max(0L, std::min(rows, kWideMaxHeight));
    view_width_ = kScreenWidth;
    store_ = (width_ - kScreenWidth + 7) / 8 * 8;
    half_ = height_ / 2;
    odd_ = height_ % 2 != 0;
    left_limit_ = store_;
  } else {
    width_ = std::max(0L, image.width);
    height_ = std::max(0L, std::min(rows, kNarrowMaxHeight));
    view_width_ = width_;
  }
  // Every image taller than the screen moves up and down, a narrow one too: its rows past the 350th are
  // in display memory below the visible lines. Only a wide image has columns to move to.
  top_limit_ = std::max(0L, height_ - kScreenLines);
}

// Columns past the image (or past a row shorter than its width says) read as background.
unsigned Screen::pixel(long column, long row) const {
  const auto& bytes = image_.rows[static_cast<size_t>(row)];
  if (column >= width_ || column * image_.depth / 8 >= static_cast<long>(bytes.size())) return kBackground;
  return kvfile::pixel_at(image_, column, row);
}

// Image columns first_column, first_column + 1, ... of `row` at pixels x_start to x_end - 1 of line y, one
// fill_run per run of equal pixels; runs of the background value are not drawn.
void Screen::draw_row(long x_start, long y, long x_end, long row, long first_column) {
  long x = x_start;
  while (x < x_end) {
    unsigned value = pixel(first_column + (x - x_start), row);
    long end = x + 1;
    while (end < x_end && pixel(first_column + (end - x_start), row) == value) ++end;
    if (value != kBackground) {
      display_.set_colour(kColourOf[value]);
      display_.fill_run(x, y, end - x);
    }
    x = end;
  }
}

void Screen::draw() {
  display_.set_colour(0);
  display_.clear_display();
  long r = store_;
  if (wide_) {
    for (long i = 0; i < half_; ++i) draw_row(2 * r, kStoreLine + i, 3 * r, i, kScreenWidth);
    for (long i = 0; i < half_; ++i) draw_row(3 * r, kStoreLine + i, 4 * r, half_ + i, kScreenWidth);
    if (odd_) draw_row(r, kStoreLine + half_, 2 * r, height_ - 1, kScreenWidth);
  }
  for (long y = 0; y < height_; ++y) draw_row(0, y, view_width_, y, 0);
  if (wide_) {
    // The R leftmost columns of the window, upper and lower half of the rows, into the store.
    display_.copy_block(0, 0, r, half_, 0, kStoreLine);
    display_.copy_block(0, half_, r, half_, r, kStoreLine);
    if (odd_) display_.copy_block(0, height_ - 1, r, 1, 0, kStoreLine + half_);
  }
}

// Before the left column grows by n: the window moves n pixels left and its right-hand strip comes from the
// store.
void Screen::scroll_right(long n) {
  long r = store_;
  display_.copy_block(n, 0, kScreenWidth - n, height_, 0, 0);
  display_.copy_block(2 * r + left_, kStoreLine, n, half_, kScreenWidth - n, 0);
  display_.copy_block(3 * r + left_, kStoreLine, n, half_, kScreenWidth - n, half_);
  if (odd_) display_.copy_block(r + left_, kStoreLine + half_, n, 1, kScreenWidth - n, height_ - 1);
}

// After the left column was lowered by n: the window moves n pixels right and its left-hand strip comes
// from the store.
void Screen::scroll_left(long n) {
  long r = store_;
  display_.copy_block(0, 0, kScreenWidth - n, height_, n, 0);
  display_.copy_block(left_, kStoreLine, n, half_, 0, 0);
  display_.copy_block(r + left_, kStoreLine, n, half_, 0, half_);
  if (odd_) display_.copy_block(left_, kStoreLine + half_, n, 1, 0, height_ - 1);
}

void Screen::move_top(long line) {
  top_ = line;
  display_.set_start_line(top_);
}

void Screen::plain_key(int key) {
  switch (key) {
    case 'h':
    case 'H':
      if (left_ > 0) {
        left_ -= kByteStep;
        scroll_left(kByteStep);
      }
      break;
    case 'l':
    case 'L':
      if (left_ < left_limit_) {
        scroll_right(kByteStep);
        left_ += kByteStep;
      }
      break;
    case 'j':
    case 'J':
      if (top_ < top_limit_) move_top(top_ + 1);
      break;
    case 'k':
    case 'K':
      if (top_ > 0) move_top(top_ - 1);
      break;
    default:
      break;
  }
}

void Screen::extended_key(int scan) {
  switch (scan) {
    case kLeft:
      if (left_ > 0) {
        long n = std::min(kArrowStep, left_);
        left_ -= n;
        scroll_left(n);
      }
      break;
    case kRight:
      if (left_ < left_limit_) {
        long n = std::min(kArrowStep, left_limit_ - left_);
        scroll_right(n);
        left_ += n;
      }
      break;
    case kUp:
      if (top_ > 0) move_top(std::max(0L, top_ - kLineStep));
      break;
    case kDown:
      if (top_ < top_limit_) move_top(std::min(top_limit_, top_ + kLineStep));
      break;
    case kPgUp:
      if (top_ > 0) move_top(0);
      break;
    case kPgDn:
      if (top_ < top_limit_) move_top(top_limit_);
      break;
    case kHome:
      if (top_ != 0) move_top(0);
      if (left_ != 0) {
        long n = left_;
        left_ = 0;
        scroll_left(n);
      }
      break;
    case kEnd:
      if (top_ != top_limit_) move_top(top_limit_);
      if (left_ != left_limit_) {
        long n = left_limit_ - left_;
        scroll_right(n);
        left_ = left_limit_;
      }
      break;
    default:
      break;
  }
}

// An extended key arrives as 0 and then its scan code. The limits keep each key to the moves the image
// has: a narrow image (left limit 0) never scrolls sideways, one of 350 rows or fewer never up or down.
void Screen::key_loop(Presenter& presenter, const Ega& adapter) {
  for (;;) {
    int key = presenter.read_key(adapter);
    if (key == kEsc) return;
    bool extended = key == 0;
    if (extended) key = presenter.read_key(adapter);
    if (extended) {
      extended_key(key);
    } else {
      plain_key(key);
    }
  }
}

}  // namespace

int show_screen(const kvfile::Image& image, std::ostream& err, Presenter& presenter) {
  auto adapter = std::make_unique<Ega>(presenter.open() ? Ega::Kind::kColour : Ega::Kind::kNone);
  EgaDisplay display(*adapter);
  if (display.ega_open() != 0) {
    err << presenter.trouble() << "failed to set EGA videomode\n";
    return 1;
  }
  Screen screen(image, display);
  screen.draw();
  screen.key_loop(presenter, *adapter);
  display.ega_close();
  return 0;
}

int show_screen(const kvfile::Image& image, std::ostream& err, const PresenterMaker& maker) {
  std::unique_ptr<Presenter> presenter;
  if (maker) {
    presenter = maker();
  } else {
    presenter = std::make_unique<WindowPresenter>();
  }
  if (!presenter) {
    err << "failed to set EGA videomode\n";
    return 1;
  }
  return show_screen(image, err, *presenter);
}

}  // namespace kvfile

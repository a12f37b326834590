#include "kvfile/printer/ega.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace kvfile {

namespace {

constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint16_t kGraphicsIndexPort = 0x3CE;
constexpr uint16_t kGraphicsDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kInputStatus1Port = 0x3DA;

constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayDisabled = 0x01;
constexpr unsigned kStatusReadsPerFrame = 4;  // the retrace comes round every fourth read of 3DAh

// Graphics Controller registers.
constexpr int kSetReset = 0;
constexpr int kEnableSetReset = 1;
constexpr int kReadMapSelect = 4;
constexpr int kMode = 5;
constexpr int kBitMask = 8;

// Attribute Controller registers.
constexpr int kColorPlaneEnable = 0x12;
constexpr uint8_t kPaletteAddressSource = 0x20;

// Graphics Controller values after a mode set of mode 10h, indices 0 to 8.
constexpr uint8_t kGraphicsDefaults[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};

uint16_t address(long offset) {
  return static_cast<uint16_t>(offset & 0xFFFF);
}

}  // namespace

Ega::Ega(Kind kind, uint8_t mode) : kind_(kind), mode_(mode) {
  for (size_t i = 0; i < 9; ++i) gc_[i] = kGraphicsDefaults[i];
  attribute_[kColorPlaneEnable] = 0x0F;
}

uint8_t Ega::read(uint16_t offset) {
  for (size_t p = 0; p < 4; ++p) latches_[p] = planes_[p][offset];
  return planes_[gc_[kReadMapSelect] & 3u][offset];
}

// Write mode 0: each plane takes the set/reset bit (where enabled) or the processor's byte, under the bit
// mask; the bits outside the mask come from the latches. Write mode 1: each plane takes its latch.
// All four planes are written (the Sequencer's map mask of mode 10h).
void Ega::write(uint16_t offset, uint8_t value) {
  unsigned mode = gc_[kMode] & 3u;
  if (mode > 1) return;  // write modes 2 and 3 are not used by the display
  unsigned mask = gc_[kBitMask];
  for (size_t p = 0; p < 4; ++p) {
    unsigned result = latches_[p];
    if (mode == 0) {
      unsigned data = value;
      unsigned enabled = gc_[kEnableSetReset], set = gc_[kSetReset];
      if ((enabled >> p) & 1u) data = ((set >> p) & 1u) ? 0xFFu : 0x00u;
      result = (data & mask) | (latches_[p] & ~mask);
    }
    planes_[p][offset] = static_cast<uint8_t>(result);
  }
}

void Ega::write_word(uint16_t offset, uint16_t value) {
  write(offset, static_cast<uint8_t>(value & 0xFF));
  write(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t Ega::in(uint16_t port) {
  if (port != kInputStatus1Port) return 0xFF;
  attribute_data_next_ = false;
  ++status_reads_;
  bool retrace = status_reads_ % kStatusReadsPerFrame == 0;
  return retrace ? static_cast<uint8_t>(kVerticalRetrace | kDisplayDisabled) : uint8_t{0};
}

void Ega::out(uint16_t port, uint8_t value) {
  switch (port) {
    case kGraphicsIndexPort:
      gc_index_ = value & 0x0F;
      break;
    case kGraphicsDataPort:
      gc_[gc_index_] = value;
      break;
    case kCrtcIndexPort:
      crtc_index_ = value & 0x1F;
      break;
    case kCrtcDataPort:
      crtc_[crtc_index_] = value;
      break;
    case kAttributePort:
      if (attribute_data_next_) {
        attribute_[attribute_index_] = value;
      } else {
        attribute_index_ = value & 0x1F;
        palette_source_ = (value & kPaletteAddressSource) != 0;
      }
      attribute_data_next_ = !attribute_data_next_;
      break;
    default:
      break;
  }
}

void Ega::int10(Regs& regs) {
  switch (regs.ah) {
    case 0x00:
      if (kind_ != Kind::kNone) set_mode(regs.al);
      break;
    case 0x0F:
      regs.al = mode_;
      regs.ah = 80;
      regs.bh = 0;
      break;
    case 0x12:
      if (regs.bl == 0x10 && kind_ != Kind::kNone) {
        regs.bh = kind_ == Kind::kMonochrome ? 1 : 0;
        regs.bl = 3;  // 256 KB of display memory
      }
      break;
    default:
      break;
  }
}

// A mode set reprograms every register and, unless bit 7 of the mode asks to keep it, clears the display
// memory of a graphics mode.
void Ega::set_mode(uint8_t mode) {
  mode_ = mode & 0x7F;
  if (mode_ == kGraphicsMode && (mode & 0x80) == 0) {
    for (auto& plane : planes_) plane.fill(0);
  }
  for (size_t i = 0; i < 9; ++i) gc_[i] = kGraphicsDefaults[i];
  crtc_.fill(0);
  attribute_.fill(0);
  for (size_t i = 0; i < 16; ++i) attribute_[i] = static_cast<uint8_t>(i);
  attribute_[kColorPlaneEnable] = 0x0F;
  attribute_data_next_ = false;
  palette_source_ = true;
}

int Ega::colour_of(long offset, long x) const {
  unsigned bit = 7u - static_cast<unsigned>(x % 8);
  unsigned colour = 0;
  for (unsigned p = 0; p < 4; ++p) {
    unsigned byte = plane_byte(static_cast<int>(p), offset);
    colour |= ((byte >> bit) & 1u) << p;
  }
  return static_cast<int>(colour & attribute_[kColorPlaneEnable] & 0x0Fu);
}

int Ega::colour_at(long x, long line) const {
  return colour_of(line * kLineBytes + x / 8, x);
}

std::vector<uint8_t> Ega::visible_window() const {
  std::vector<uint8_t> window(static_cast<size_t>(kScreenWidth * kScreenLines), 0);
  if (blanked() || mode_ != kGraphicsMode) return window;
  // The start address counts bytes; each line of the screen is 80 bytes on from the one above.
  long start = start_address();
  size_t i = 0;
  for (long y = 0; y < kScreenLines; ++y) {
    for (long x = 0; x < kScreenWidth; ++x) {
      window[i++] = static_cast<uint8_t>(colour_of(start + y * kLineBytes + x / 8, x));
    }
  }
  return window;
}

// ---------------------------------------------------------------------------------------------------------
// Display operations.

namespace {

void close_at_exit();

// The displays that are open, restored by the exit handler if the program ends while graphics mode is on.
// The program's one list, as the exit handler has no other way to them; displays open and close in any
// thread, so it is kept under its lock.
class OpenDisplays {
 public:
  // The first display to open registers the exit handler.
  void add(EgaDisplay* display) {
    const std::lock_guard lock(mutex_);
    if (!handler_registered_) handler_registered_ = std::atexit(close_at_exit) == 0;
    displays_.push_back(display);
  }
  void remove(EgaDisplay* display) {
    const std::lock_guard lock(mutex_);
    std::erase(displays_, display);
  }
  // The displays still open, taken off the list.
  std::vector<EgaDisplay*> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(displays_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<EgaDisplay*> displays_;
  bool handler_registered_ = false;
};

// Made before the exit handler is registered, so that it is still there when the handler runs.
OpenDisplays& open_displays() {
  static OpenDisplays displays;
  return displays;
}

void close_at_exit() {
  for (EgaDisplay* display : open_displays().take()) display->ega_close();
}

// Masks of the first and the last byte of a run: left[n] keeps pixels n to 7, right[n] pixels 0 to n - 1.
constexpr uint8_t kLeftMask[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr uint8_t kRightMask[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

}  // namespace

EgaDisplay::EgaDisplay(Ega& ega) : ega_(ega) {}

EgaDisplay::~EgaDisplay() {
  ega_close();
}

void EgaDisplay::graphics(int index, int value) {
  ega_.out(kGraphicsIndexPort, static_cast<uint8_t>(index));
  ega_.out(kGraphicsDataPort, static_cast<uint8_t>(value));
}

// Reading Input Status 1 points the attribute flip-flop at the index; index 12h with the palette address
// source bit clear, then Color Plane Enable 0: the screen stays dark until the next mode set.
void EgaDisplay::blank() {
  ega_.in(kInputStatus1Port);
  ega_.out(kAttributePort, kColorPlaneEnable);
  ega_.out(kAttributePort, 0x00);
}

int EgaDisplay::ega_open() {
  if (open_) return 0;
  Ega::Regs regs;
  regs.ah = 0x12;
  regs.bl = 0x10;
  ega_.int10(regs);
  if (regs.bl == 0x10) return -1;  // no EGA answered
  if (regs.bh == 1) return -2;     // a monochrome EGA
  for (long k = 0; k < kLines; ++k) line_start_[static_cast<size_t>(k)] = address(k * Ega::kLineBytes);
  blank();
  regs = {};
  regs.ah = 0x0F;
  ega_.int10(regs);
  saved_mode_ = regs.al;
  regs = {};
  regs.ah = 0x00;
  regs.al = Ega::kGraphicsMode;
  ega_.int10(regs);
  ega_.in(kInputStatus1Port);
  graphics(kEnableSetReset, 0x0F);
  graphics(kSetReset, colour_);
  open_ = true;
  open_displays().add(this);
  return 0;
}

void EgaDisplay::ega_close() {
  if (!open_) return;
  graphics(kEnableSetReset, 0);
  graphics(kBitMask, 0xFF);
  blank();
  Ega::Regs regs;
  regs.ah = 0x00;
  regs.al = static_cast<uint8_t>(saved_mode_);
  ega_.int10(regs);
  saved_mode_ = 0;
  open_ = false;
  open_displays().remove(this);
}

void EgaDisplay::set_colour(int colour) {
  colour_ = colour & 0x0F;
  graphics(kSetReset, colour_);
}

// Every byte is read before it is written, so that the latches hold its old contents and the bit mask keeps
// the pixels outside the run. The whole bytes after the second are copied from it through the latches.
void EgaDisplay::fill_run(long x, long y, long length) {
  if (length <= 0 || x < 0 || !line_ok(y)) return;
  long first = line_start_[static_cast<size_t>(y)] + x / 8;
  long lead = x % 8;
  long end = lead + length;  // end of the run, in pixels from the start of the first byte
  auto put = [this](long offset, uint8_t mask) {
    graphics(kBitMask, mask);
    ega_.read(address(offset));
    ega_.write(address(offset), 0xFF);
  };
  graphics(kEnableSetReset, 0x0F);
  if (end < 8) {
    put(first, static_cast<uint8_t>(kLeftMask[lead] & kRightMask[end]));
  } else {
    put(first, kLeftMask[lead]);
    long whole = end / 8 - 1;
    if (whole > 0) {
      put(first + 1, 0xFF);
      if (whole > 1) {
        ega_.read(address(first + 1));
        graphics(kMode, 1);
        long offset = first + 2;
        long left = whole - 1;
        for (; left >= 2; left -= 2, offset += 2) ega_.write_word(address(offset), 0);
        if (left > 0) ega_.write(address(offset), 0);
        graphics(kMode, 0);
      }
    }
    if (end % 8 != 0) put(first + end / 8, kRightMask[end % 8]);
  }
  graphics(kEnableSetReset, 0);
  graphics(kBitMask, 0xFF);
}

void EgaDisplay::clear_display() {
  graphics(kEnableSetReset, 0x0F);
  graphics(kBitMask, 0xFF);
  ega_.write(0, 0xFF);  // byte 0 in the current colour, then into the latches
  ega_.read(0);
  graphics(kMode, 1);
  for (long word = 0; word < Ega::kPlaneSize / 2; ++word) ega_.write_word(address(word * 2), 0);
  graphics(kMode, 0);
  graphics(kEnableSetReset, 0);
  graphics(kBitMask, 0xFF);
}

// Overlaps are safe by the direction of the copy: a target below the source goes from the last line up;
// on the same lines, a source right of the target goes left to right, otherwise right to left.
void EgaDisplay::copy_block(long source_x, long source_y, long width, long height, long target_x,
                            long target_y) {
  long source_byte = source_x / 8;
  long target_byte = target_x / 8;
  long bytes = width / 8;
  if (bytes <= 0 || height <= 0 || source_x < 0 || target_x < 0) return;
  bool rightwards = source_x > target_x;
  auto copy_line = [&](long line) {
    if (!line_ok(source_y + line) || !line_ok(target_y + line)) return;
    long from = line_start_[static_cast<size_t>(source_y + line)] + source_byte;
    long to = line_start_[static_cast<size_t>(target_y + line)] + target_byte;
    for (long i = 0; i < bytes; ++i) {
      long k = rightwards ? i : bytes - 1 - i;
      ega_.read(address(from + k));
      ega_.write(address(to + k), 0);
    }
  };
  graphics(kMode, 1);
  if (target_y > source_y) {
    for (long line = height - 1; line >= 0; --line) copy_line(line);
  } else {
    for (long line = 0; line < height; ++line) copy_line(line);
  }
  graphics(kMode, 0);
}

void EgaDisplay::set_start_line(long line) {
  while ((ega_.in(kInputStatus1Port)&kVerticalRetrace) == 0) {
  }
  long start = line * Ega::kLineBytes;
  ega_.out(kCrtcIndexPort, 0x0C);
  ega_.out(kCrtcDataPort, static_cast<uint8_t>((start >> 8) & 0xFF));
  ega_.out(kCrtcIndexPort, 0x0D);
  ega_.out(kCrtcDataPort, static_cast<uint8_t>(start & 0xFF));
}

}  // namespace kvfile

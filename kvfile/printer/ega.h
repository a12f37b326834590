// The EGA adapter of the screen display, emulated in memory, and the display operations on it.
//
// The adapter (class Ega) is what the display operations program: display memory seen by the processor
// through the latches, the registers behind the I/O ports and the few BIOS video services (INT 10h) the
// display asks for. Only what the display uses is modelled:
//
//   memory        four planes of 65,536 bytes; a processor byte address selects one byte in each plane
//   latches       one byte per plane, loaded by every processor read
//   3CEh/3CFh     Graphics Controller index/data: 0 Set/Reset, 1 Enable Set/Reset, 4 Read Map Select,
//                 5 Mode (write modes 0 and 1), 8 Bit Mask; the others are stored and have no effect
//   3D4h/3D5h     CRT Controller index/data: 0Ch/0Dh start address (high/low)
//   3C0h          Attribute Controller index/data through its flip-flop: 12h Color Plane Enable; the
//                 palette address source bit (bit 5 of the index) off blanks the screen
//   3DAh          Input Status 1: bit 3 vertical retrace; reading it resets the attribute flip-flop
//   INT 10h       AH=00h set mode, AH=0Fh read mode, AH=12h BL=10h EGA configuration
//
// Mode 10h is 640 x 350 in sixteen colours: line k of the screen starts at byte start address + k x 80, and
// pixel x is bit 7 - x mod 8 of byte x / 8 in each plane, plane p giving bit p of the colour number.
//
// The display operations (class EgaDisplay) are the only code that programs the adapter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvfile {

class Ega {
 public:
  enum class Kind { kNone, kColour, kMonochrome };

  static constexpr long kPlaneSize = 65536;
  static constexpr long kLineBytes = 80;
  static constexpr long kScreenWidth = 640;
  static constexpr long kScreenLines = 350;
  static constexpr uint8_t kGraphicsMode = 0x10;

  // An adapter of this kind (kNone: the BIOS knows no EGA) in the video mode `mode`.
  explicit Ega(Kind kind = Kind::kColour, uint8_t mode = 3);

  // The processor's view of display memory (segment A000h). A word is stored low byte first.
  uint8_t read(uint16_t offset);
  void write(uint16_t offset, uint8_t value);
  void write_word(uint16_t offset, uint16_t value);

  // The I/O ports. Ports the adapter does not decode read as FFh and ignore writes.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // INT 10h with the registers it reads and sets.
  struct Regs {
    uint8_t ah = 0, al = 0, bh = 0, bl = 0;
  };
  void int10(Regs& regs);

  // What the monitor and the tests see.
  uint8_t mode() const { return mode_; }
  bool blanked() const { return !palette_source_; }
  long start_address() const { return (long{crtc_[0x0C]} << 8) | crtc_[0x0D]; }
  uint8_t graphics_register(int index) const { return gc_[static_cast<size_t>(index & 0x0F)]; }
  uint8_t plane_byte(int plane, long offset) const {
    return planes_[static_cast<size_t>(plane & 3)][static_cast<size_t>(offset & 0xFFFF)];
  }
  // Colour number of pixel x of memory line `line` (counted from byte 0, 80 bytes a line).
  int colour_at(long x, long line) const;
  // The visible screen in mode 10h: 350 lines of 640 colour numbers from the start address, line by line;
  // all 0 (black) while blanked or in any other mode.
  std::vector<uint8_t> visible_window() const;

 private:
  Kind kind_;
  uint8_t mode_;
  std::array<std::array<uint8_t, static_cast<size_t>(kPlaneSize)>, 4> planes_{};
  std::array<uint8_t, 4> latches_{};
  std::array<uint8_t, 16> gc_{};
  uint8_t gc_index_ = 0;
  std::array<uint8_t, 32> crtc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 32> attribute_{};
  uint8_t attribute_index_ = 0;
  bool attribute_data_next_ = false;  // the flip-flop: the next write to 3C0h is data
  bool palette_source_ = true;
  unsigned status_reads_ = 0;  // drives the vertical-retrace bit

  void set_mode(uint8_t mode);
  int colour_of(long offset, long x) const;  // pixel x mod 8 of the byte at `offset`
};

// The display state and the display operations of the screen display. Coordinates are pixels and display
// lines of the drawing page (the first 64 KB of each plane).
class EgaDisplay {
 public:
  // Lines of the line table: the 818 that hold the image and its off-screen store, and one more (bytes
  // 65,440 to 65,519) that keeps the last row of a wide image with an odd number of rows.
  static constexpr long kLines = 819;

  explicit EgaDisplay(Ega& ega);
  ~EgaDisplay();  // restores the display, like the exit handler
  EgaDisplay(const EgaDisplay&) = delete;
  EgaDisplay& operator=(const EgaDisplay&) = delete;

  // Switches to mode 10h: 0, or -1 with no EGA, -2 with a monochrome one. 0 at once when already open.
  int ega_open();
  // Back to the mode in force before ega_open; does nothing when the display is not open.
  void ega_close();
  void set_colour(int colour);
  // Pixels x to x + length - 1 of line y in the current colour.
  void fill_run(long x, long y, long length);
  // Every byte of every plane in the current colour.
  void clear_display();
  // A rectangle of all four planes; x positions and the width in whole bytes (pixels / 8).
  void copy_block(long source_x, long source_y, long width, long height, long target_x, long target_y);
  // Shows display line `line` at the top of the screen, at the next vertical retrace.
  void set_start_line(long line);

  bool is_open() const { return open_; }

 private:
  Ega& ega_;
  bool open_ = false;   // graphics mode is on (kept apart from the saved mode, which may be 0)
  int saved_mode_ = 0;  // the BIOS video mode in force before ega_open
  int colour_ = 0;      // current colour
  std::array<uint16_t, static_cast<size_t>(kLines)> line_start_{};

  void blank();
  void graphics(int index, int value);
  bool line_ok(long y) const { return y >= 0 && y < kLines; }
};

}  // namespace kvfile

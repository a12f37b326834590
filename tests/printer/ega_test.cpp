// The emulated adapter and the display operations on it, checked byte by byte in display memory.
#include "kvfile/printer/ega.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using kvfile::Ega;
using kvfile::EgaDisplay;

constexpr long kPlane = Ega::kPlaneSize;

// Programs a Graphics Controller register the way the display operations do.
void gc(Ega& ega, int index, int value) {
  ega.out(0x3CE, static_cast<uint8_t>(index));
  ega.out(0x3CF, static_cast<uint8_t>(value));
}

// All four planes, one after the other, and the index of a byte in them.
size_t at(int plane, long offset) {
  return static_cast<size_t>(plane * kPlane + offset);
}
std::vector<uint8_t> memory(const Ega& ega) {
  std::vector<uint8_t> bytes(at(4, 0));
  for (int p = 0; p < 4; ++p) {
    for (long o = 0; o < kPlane; ++o) bytes[at(p, o)] = ega.plane_byte(p, o);
  }
  return bytes;
}

// Pattern written into every plane before an operation, so that untouched bytes can be told apart.
uint8_t pattern(long offset) {
  return static_cast<uint8_t>((offset * 37 + 11) & 0xFF);
}

// An adapter in mode 10h behind an open display, display memory holding the pattern in all four planes.
class OpenDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(display.ega_open(), 0);
    gc(ega, 1, 0);
    gc(ega, 8, 0xFF);
    for (long o = 0; o < kPlane; ++o) ega.write(static_cast<uint16_t>(o), pattern(o));
  }
  // Colour number the pattern gives pixel x of the byte at `offset`.
  static int pattern_colour(long offset, long x) { return (pattern(offset) >> (7 - x % 8)) & 1 ? 15 : 0; }
  // Makes the four planes differ, so that a copy must carry each of them: set/reset and the processor's byte
  // under varying masks.
  void scramble_planes() {
    for (long o = 0; o < kPlane; ++o) {
      auto at = static_cast<uint16_t>(o);
      gc(ega, 8, static_cast<int>((o * 13 + 1) & 0xFF));
      gc(ega, 1, 0x01);
      gc(ega, 0, 0x00);
      ega.read(at);
      ega.write(at, 0xFF);
      gc(ega, 8, static_cast<int>((o * 29 + 3) & 0xFF));
      gc(ega, 1, 0x0B);
      gc(ega, 0, 0x08);
      ega.read(at);
      ega.write(at, 0xA5);
    }
    gc(ega, 1, 0);
    gc(ega, 8, 0xFF);
  }
  void expect_registers_restored() const {
    EXPECT_EQ(ega.graphics_register(1), 0) << "set/reset left enabled";
    EXPECT_EQ(ega.graphics_register(5) & 3, 0) << "write mode left on";
    EXPECT_EQ(ega.graphics_register(8), 0xFF) << "bit mask left set";
  }

  std::unique_ptr<Ega> owned = std::make_unique<Ega>();
  Ega& ega = *owned;
  EgaDisplay display{ega};
};

TEST(EgaAdapter, WriteModesSetResetBitMaskAndLatches) {
  auto ega = std::make_unique<Ega>();
  Ega::Regs mode10;
  mode10.al = 0x10;
  ega->int10(mode10);

  // Mode 0, no set/reset: the processor's byte into every plane.
  ega->write(100, 0xA5);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ega->plane_byte(p, 100), 0xA5);

  // Set/reset for planes 0 and 2 with value 0101b, under a mask: masked bits from set/reset (planes 0 and 2)
  // or the processor (planes 1 and 3), the rest from the latches loaded by the read.
  gc(*ega, 0, 0x05);
  gc(*ega, 1, 0x05);
  gc(*ega, 8, 0xF0);
  ega->read(100);
  ega->write(100, 0x3C);
  EXPECT_EQ(ega->plane_byte(0, 100), 0xF5);
  EXPECT_EQ(ega->plane_byte(1, 100), 0x35);
  EXPECT_EQ(ega->plane_byte(2, 100), 0xF5);
  EXPECT_EQ(ega->plane_byte(3, 100), 0x35);

  // Mode 1: the latches go to the target whatever the mask and the data.
  gc(*ega, 5, 1);
  ega->read(100);
  ega->write_word(0xFFFF, 0x1234);  // a word at the end of the segment wraps to its start
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(ega->plane_byte(p, 0xFFFF), ega->plane_byte(p, 100));
    EXPECT_EQ(ega->plane_byte(p, 0), ega->plane_byte(p, 100));
  }

  // Read map select picks the plane a read returns.
  gc(*ega, 4, 1);
  EXPECT_EQ(ega->read(100), 0x35);
}

TEST(EgaAdapter, BiosConfigurationByKind) {
  struct Case {
    Ega::Kind kind;
    uint8_t bh, bl;
  };
  const Case cases[] = {
      {Ega::Kind::kNone, 0x77, 0x10}, {Ega::Kind::kColour, 0, 3}, {Ega::Kind::kMonochrome, 1, 3}};
  for (const Case& c : cases) {
    auto ega = std::make_unique<Ega>(c.kind);
    Ega::Regs r;
    r.ah = 0x12;
    r.bh = 0x77;
    r.bl = 0x10;
    ega->int10(r);
    EXPECT_EQ(r.bh, c.bh);
    EXPECT_EQ(r.bl, c.bl);
  }
}

TEST(EgaAdapter, ModeSetClearsMemoryAndBlankingNeedsTheFlipFlop) {
  auto ega = std::make_unique<Ega>(Ega::Kind::kColour, 3);
  Ega::Regs r;
  r.ah = 0x0F;
  ega->int10(r);
  EXPECT_EQ(r.al, 3);

  ega->write(5, 0xFF);
  r = {};
  r.al = 0x10;
  ega->int10(r);
  EXPECT_EQ(ega->mode(), 0x10);
  EXPECT_EQ(ega->plane_byte(0, 5), 0);
  EXPECT_FALSE(ega->blanked());

  // Without a read of 3DAh the flip-flop may stand at data: the first write is not taken as the index.
  ega->out(0x3C0, 0x12);  // index 12h, palette source off
  EXPECT_TRUE(ega->blanked());
  ega->out(0x3C0, 0x00);  // data: colour plane enable 0
  ega->out(0x3C0, 0x20);  // index again, palette source on
  EXPECT_FALSE(ega->blanked());
  ega->out(0x3C0, 0x0F);  // data to index 0
  ega->in(0x3DA);
  ega->out(0x3C0, 0x12);
  ega->out(0x3C0, 0x00);
  EXPECT_TRUE(ega->blanked());
  for (uint8_t c : ega->visible_window()) ASSERT_EQ(c, 0);
}

TEST(EgaDisplayOpen, FailsWithoutColourEga) {
  struct Case {
    Ega::Kind kind;
    int result;
  };
  for (Case c : {Case{Ega::Kind::kNone, -1}, Case{Ega::Kind::kMonochrome, -2}}) {
    auto ega = std::make_unique<Ega>(c.kind, 3);
    EgaDisplay display(*ega);
    EXPECT_EQ(display.ega_open(), c.result);
    EXPECT_FALSE(display.is_open());
    EXPECT_EQ(ega->mode(), 3);
  }
}

TEST(EgaDisplayOpen, OpensInMode10hAndCloseRestoresOnce) {
  auto ega = std::make_unique<Ega>(Ega::Kind::kColour, 3);
  EgaDisplay display(*ega);
  display.set_colour(6);
  ASSERT_EQ(display.ega_open(), 0);
  EXPECT_EQ(ega->mode(), 0x10);
  EXPECT_EQ(ega->graphics_register(1), 0x0F);
  EXPECT_EQ(ega->graphics_register(0), 6);
  EXPECT_FALSE(ega->blanked());

  display.fill_run(0, 0, 8);
  EXPECT_EQ(display.ega_open(), 0);  // already open: nothing changes
  EXPECT_EQ(ega->plane_byte(1, 0), 0xFF);

  display.ega_close();
  EXPECT_EQ(ega->mode(), 3);
  EXPECT_EQ(ega->graphics_register(1), 0);
  EXPECT_EQ(ega->graphics_register(8), 0xFF);
  EXPECT_FALSE(display.is_open());
  ega->write(0, 0x11);
  display.ega_close();  // a second close does nothing
  EXPECT_EQ(ega->plane_byte(0, 0), 0x11);
}

// A saved mode of 0 is a mode like any other: the display still goes back to it.
TEST(EgaDisplayOpen, RestoresMode0) {
  auto ega = std::make_unique<Ega>(Ega::Kind::kColour, 0);
  EgaDisplay display(*ega);
  ASSERT_EQ(display.ega_open(), 0);
  display.ega_close();
  EXPECT_EQ(ega->mode(), 0);
}

// The exit handler restores the display when the program ends with graphics mode on. The checker is
// registered first, so it runs after the display's handler.
Ega* exit_ega = nullptr;
void report_mode_at_exit() {
  std::fprintf(stderr, "mode at exit %02x\n", exit_ega->mode());
}

TEST(EgaDisplayOpenDeathTest, ExitHandlerRestoresMode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        exit_ega = new Ega(Ega::Kind::kColour, 3);
        std::atexit(report_mode_at_exit);
        auto* display = new EgaDisplay(*exit_ega);
        if (display->ega_open() == 0) std::fprintf(stderr, "mode open %02x\n", exit_ega->mode());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "mode open 10\nmode at exit 03\n");
}

TEST_F(OpenDisplay, FillRunSetsOnlyTheRun) {
  struct Case {
    long x, y, length;
  };
  const Case cases[] = {
      {3, 0, 2},     // inside one byte
      {5, 1, 3},     // ends at a byte boundary
      {8, 2, 8},     // exactly one byte
      {6, 3, 5},     // over two bytes
      {7, 4, 18},    // first byte, two whole bytes, last byte
      {1, 5, 30},    // three whole bytes: a word and a byte copied through the latches
      {0, 6, 640},   // the whole line
      {9, 7, 631},   // to the end of the line
      {4, 817, 60},  // the last line of the table
      {20, 8, 0},    // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " length " << c.length);
    SetUp();
    display.set_colour(5);
    display.fill_run(c.x, c.y, c.length);
    for (long o = 0; o < kPlane; ++o) {
      long line = o / 80;
      for (long bit = 0; bit < 8; ++bit) {
        long x = (o % 80) * 8 + bit;
        bool inside = line == c.y && x >= c.x && x < c.x + c.length;
        int want = inside ? 5 : pattern_colour(o, bit);
        ASSERT_EQ(ega.colour_at(x, line), want) << "pixel " << x << " of line " << line;
      }
    }
    expect_registers_restored();
  }
}

TEST_F(OpenDisplay, ClearDisplayFillsEveryByteOfEveryPlane) {
  display.set_colour(9);
  display.clear_display();
  for (long o = 0; o < kPlane; ++o) {
    ASSERT_EQ(ega.plane_byte(0, o), 0xFF) << o;
    ASSERT_EQ(ega.plane_byte(1, o), 0x00) << o;
    ASSERT_EQ(ega.plane_byte(2, o), 0x00) << o;
    ASSERT_EQ(ega.plane_byte(3, o), 0xFF) << o;
  }
  expect_registers_restored();
}

// Overlapping copies give what a copy from an untouched original would give.
TEST_F(OpenDisplay, CopyBlockInWholeBytesWithOverlaps) {
  struct Case {
    long sx, sy, w, h, tx, ty;
  };
  const Case cases[] = {
      {16, 10, 80, 5, 0, 10},    // same lines, source right of the target
      {0, 10, 80, 5, 24, 10},    // same lines, source left of the target
      {8, 10, 40, 20, 8, 15},    // target below, overlapping
      {8, 30, 40, 20, 16, 22},   // target above, overlapping
      {13, 40, 23, 3, 70, 600},  // x and width in whole bytes: bytes 1 to 2 to byte 8
      {0, 0, 640, 350, 0, 1},    // the whole screen one line down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "copy " << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " to "
                                    << c.tx << "," << c.ty);
    SetUp();
    scramble_planes();
    const std::vector<uint8_t> before = memory(ega);
    std::vector<uint8_t> want = before;
    for (long line = 0; line < c.h; ++line) {
      for (long b = 0; b < c.w / 8; ++b) {
        long from = (c.sy + line) * 80 + c.sx / 8 + b;
        long to = (c.ty + line) * 80 + c.tx / 8 + b;
        for (int p = 0; p < 4; ++p) want[at(p, to)] = before[at(p, from)];
      }
    }
    display.copy_block(c.sx, c.sy, c.w, c.h, c.tx, c.ty);
    const std::vector<uint8_t> after = memory(ega);
    for (int p = 0; p < 4; ++p) {
      for (long o = 0; o < kPlane; ++o)
        ASSERT_EQ(after[at(p, o)], want[at(p, o)]) << "plane " << p << " byte " << o;
    }
    EXPECT_EQ(ega.graphics_register(5) & 3, 0);
  }
}

TEST_F(OpenDisplay, StartLineChoosesTheVisibleLines) {
  display.set_colour(0);
  display.clear_display();
  display.set_colour(7);
  display.fill_run(0, 187, 16);
  display.set_colour(8);
  display.fill_run(624, 536, 16);
  display.set_start_line(187);
  EXPECT_EQ(ega.start_address(), 187 * 80);
  std::vector<uint8_t> window = ega.visible_window();
  EXPECT_EQ(window[0], 7);
  EXPECT_EQ(window[15], 7);
  EXPECT_EQ(window[16], 0);
  EXPECT_EQ(window[349 * 640 + 639], 8);
  EXPECT_EQ(window[349 * 640 + 623], 0);
}

}  // namespace

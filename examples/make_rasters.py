#!/usr/bin/env python3
"""Writes the example screen dumps in this folder: a timing display of the analyzer with its status bar,
channel labels, waveforms, grid, cursors and menu, the way the instrument stores it (raster file, 1 or 2
bits per pixel). The pictures come from a fixed seed, so running this again gives the same files.

    python3 examples/make_rasters.py
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE, LIGHT, DARK, BLACK = 0, 1, 2, 3


def glyph(code):
    """A 5 x 7 character cell pattern standing in for a letter of the instrument's font."""
    rng = random.Random(code)
    rows = []
    for _ in range(7):
        bits = rng.getrandbits(5) | rng.getrandbits(5)
        rows.append(bits)
    rows[0] &= 0b01110
    return rows


class Screen:
    def __init__(self, width, height, seed):
        self.w, self.h = width, height
        self.px = [[WHITE] * width for _ in range(height)]
        self.rng = random.Random(seed)

    def set(self, x, y, v):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = v

    def fill(self, x0, y0, x1, y1, v):
        for y in range(max(y0, 0), min(y1, self.h)):
            row = self.px[y]
            for x in range(max(x0, 0), min(x1, self.w)):
                row[x] = v

    def text(self, x, y, s, v, bg=None):
        for i, ch in enumerate(s):
            cx = x + 8 * i
            if bg is not None:
                self.fill(cx, y - 2, cx + 8, y + 10, bg)
            if ch == " ":
                continue
            for r, bits in enumerate(glyph(ord(ch))):
                for c in range(5):
                    if bits >> (4 - c) & 1:
                        self.set(cx + 1 + c, y + r, v)

    def hline(self, x0, x1, y, v, step=1):
        for x in range(x0, x1, step):
            self.set(x, y, v)

    def vline(self, x, y0, y1, v, step=1):
        for y in range(y0, y1, step):
            self.set(x, y, v)


def timing_display(width, height, seed):
    s = Screen(width, height, seed)
    rng = s.rng
    # Status bar: inverted text on black.
    s.fill(0, 0, width, 14, BLACK)
    s.text(4, 3, "TIMING  ANALYZER 1   MAGN 1  TIME/DIV 50ns", WHITE)
    s.text(width - 8 * 12, 3, "RUN  STOPPED", LIGHT)
    # Menu at the bottom: grey keys with dark labels.
    keys = ["FORMAT", "TRACE", "DISPLAY", "LIST", "COMPARE", "PRINT"]
    key_w = width // len(keys)
    for i, k in enumerate(keys):
        s.fill(i * key_w + 2, height - 18, (i + 1) * key_w - 2, height - 2, LIGHT)
        s.text(i * key_w + 8, height - 14, k, BLACK)
    # Channel labels and waveforms.
    top, bottom = 24, height - 26
    label_w = 8 * 8
    channels = (bottom - top) // 20
    grid_x = range(label_w + 10, width, 50)
    for x in grid_x:
        s.vline(x, top, bottom, DARK, 3)
    for c in range(channels):
        y = top + 20 * c
        s.text(4, y + 4, "DATA %-2d" % c if c < channels - 2 else ("CLK   " if c == channels - 2 else "ADDR  "), BLACK)
        s.hline(label_w + 4, width, y + 18, LIGHT, 4)
        level = rng.random() < 0.5
        x = label_w + 10
        period = 8 if c == channels - 2 else rng.choice([10, 16, 24, 40])
        while x < width - 4:
            run = period if c == channels - 2 else period * rng.randint(1, 6)
            yy = y + 4 if level else y + 14
            s.hline(x, min(x + run, width - 4), yy, BLACK)
            if c == channels - 1:  # a bus: a box with a value in it
                s.hline(x, min(x + run, width - 4), y + 14, BLACK)
                if run >= 40:
                    s.text(x + 6, y + 6, "%04X" % rng.getrandbits(16), BLACK)
            x += run
            if x < width - 4:
                s.vline(x, y + 4, y + 15, BLACK)
            level = not level
    # Cursors: the trigger in black, two markers dashed.
    trig = label_w + 10 + (width - label_w) // 3
    s.vline(trig, top - 6, bottom, BLACK)
    s.text(trig - 4, 16, "T", BLACK)
    for x, name in ((trig + 120, "X"), (trig + 230, "O")):
        if x < width:
            s.vline(x, top - 6, bottom, DARK, 2)
            s.text(x - 4, 16, name, DARK)
    # A measurement box with a grey background.
    bx, by = width - 200, bottom - 40
    s.fill(bx, by, bx + 190, by + 32, LIGHT)
    s.fill(bx, by, bx + 190, by + 1, BLACK)
    s.fill(bx, by + 31, bx + 190, by + 32, BLACK)
    s.text(bx + 6, by + 6, "X-O  =  110.0ns", BLACK)
    s.text(bx + 6, by + 18, "T-X  =  600.0ns", DARK)
    return s


def to_depth1(s):
    """The one-bit form the instrument writes in monochrome mode: greys become dot patterns."""
    out = Screen(s.w, s.h, 0)
    for y in range(s.h):
        for x in range(s.w):
            v = s.px[y][x]
            if v == LIGHT:
                v = 1 if (x + 2 * y) % 4 == 0 else 0
            elif v == DARK:
                v = 1 if (x + y) % 2 == 0 else 0
            elif v == BLACK:
                v = 1
            out.px[y][x] = v
    return out


def raster_bytes(s, depth):
    stride = (s.w * depth + 15) // 16 * 2
    data = bytearray()
    for row in s.px:
        b = bytearray(stride)
        for x, v in enumerate(row):
            bit = x * depth
            b[bit // 8] |= v << (8 - depth - bit % 8)
        data += b
    return struct.pack(">IhhhhI", 0x610A5926, 0, s.w, s.h, depth, s.h * stride) + bytes(data)


def write(name, s, depth):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(raster_bytes(s, depth))


def main():
    screen = timing_display(640, 350, 1)
    write("timing-640x350-d2.ras", screen, 2)
    write("timing-640x350-d1.ras", to_depth1(screen), 1)
    write("timing-720x350-d2.ras", timing_display(720, 350, 2), 2)
    tall = timing_display(640, 480, 3)
    write("timing-640x480-d2.ras", tall, 2)
    write("timing-640x480-d1.ras", to_depth1(tall), 1)
    small = Screen(40, 24, 4)
    small.fill(0, 0, 40, 6, BLACK)
    small.text(0, -1, "KV60", WHITE)
    small.hline(0, 40, 15, BLACK)
    for x in range(2, 40, 10):
        small.vline(x, 9, 16, BLACK)
        small.hline(x, x + 5, 9, BLACK)
        small.vline(x + 5, 9, 16, BLACK)
    small.fill(30, 18, 40, 24, LIGHT)
    small.fill(0, 18, 10, 24, DARK)
    write("small-40x24-d2.ras", small, 2)


if __name__ == "__main__":
    main()

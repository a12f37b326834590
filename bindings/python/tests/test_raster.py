"""Screen dumps through the module against rfconv and rfprint: the header and the pixels, every conversion
and every printer stream to the byte (or rfconv's message where it refuses), and the PNG that a notebook
shows, decoded here, holding the dump's pixels."""

from __future__ import annotations

import pathlib
import re
import struct
import subprocess
import zlib
from typing import Dict, List, Tuple

import numpy as np
import pytest

import kvfile
from conftest import BIN, RASTER_EXAMPLES, program


def pixels_of_file(data: bytes) -> np.ndarray:
    """The grey levels as the file lays them out: a 16-byte header, then rows padded to 16-bit words,
    pixels packed the most significant bits first."""
    _, _, width, height, depth = struct.unpack(">IhhhH", data[:12])
    stride = (width * depth + 15) // 16 * 2
    rows = np.frombuffer(data, dtype=np.uint8, count=stride * height, offset=16).reshape(height, stride)
    bits = np.unpackbits(rows, axis=1)[:, :width * depth].reshape(height, width, depth)
    return (bits * (1 << np.arange(depth - 1, -1, -1))).sum(axis=2).astype(np.uint8)


def test_header_and_pixels_are_the_files() -> None:
    for path in RASTER_EXAMPLES:
        r = kvfile.read_raster(path)
        assert (r.version, r.width, r.height, r.depth) == header_of(path)
        assert r.pixels.shape == (r.height, r.width) and r.pixels.dtype == np.uint8
        assert np.array_equal(r.pixels, pixels_of_file(path.read_bytes()))
        assert set(np.unique(r.pixels)) <= set(range(1 << r.depth))
        assert not r.pixels.flags.writeable


def header_of(path: pathlib.Path) -> Tuple[int, int, int, int]:
    """The header as rfconv's "Input :" line tells it."""
    err = subprocess.run([str(BIN / "rfconv"), "-fc", str(path), "/dev/null"], capture_output=True,
                         check=True).stderr.decode()
    match = re.search(r"Input : Version (-?\d+), Width = (\d+), Height = (\d+), Depth = (\d+)", err)
    assert match is not None, err
    version, width, height, depth = (int(g) for g in match.groups())
    return version, width, height, depth


# (keyword arguments of convert, rfconv's options); the format is added to each.
CONVERSIONS: List[Tuple[Dict, List[str]]] = [
    ({}, []),
    ({"turn": True}, ["-r"]),
    ({"scale": 2}, ["-s2"]),
    ({"scale": (2, 3), "border": (4, 2)}, ["-s2:3", "-b4:2"]),
    ({"invert": True}, ["-i"]),
    ({"invert": True, "values": {0: 5, 3: 200}}, ["-i", "-p0=5", "-p3=200"]),
    ({"values": {1: 3}, "colours": {3: (255, 0, 0), 0: 10}}, ["-p1=3", "-c3=255:0:0", "-c0=10"]),
    ({"colours": {1: (1, 2)}}, ["-c1=1:2"]),
    ({"values": {2: 20}}, ["-p2=20"]),  # beyond GIF's 16 colours and the raster format's 4 levels
    ({"turn": True, "scale": 9, "border": 9}, ["-r", "-s9", "-b9"]),
    ({"scale": (0, 1)}, ["-s0:1"]),  # refused by rfconv
    ({"border": (10, 1)}, ["-b10:1"]),  # refused by rfconv
]


@pytest.mark.parametrize("path", RASTER_EXAMPLES, ids=lambda p: p.name)
def test_conversions_are_rfconvs(path: pathlib.Path) -> None:
    r = kvfile.read_raster(path)
    for (kwargs, args), (name, letter) in [(c, f) for c in CONVERSIONS for f in kvfile.FORMATS.items()]:
        expected = program("rfconv", ["-f" + letter, *args, str(path)])
        if expected.status != 0:
            with pytest.raises(ValueError) as raised:
                r.convert(name, **kwargs)
            assert str(raised.value) == expected.message
        else:
            assert r.convert(name, **kwargs) == expected.out, f"rfconv -f{letter} {' '.join(args)}"


@pytest.mark.parametrize("path", RASTER_EXAMPLES, ids=lambda p: p.name)
def test_print_streams_are_rfprints(path: pathlib.Path) -> None:
    r = kvfile.read_raster(path)
    for medium in kvfile.MEDIA:
        expected = program("rfprint", ["-p" + medium, str(path)])
        assert expected.status == 0
        assert r.print_stream(medium) == expected.out, medium
    with pytest.raises(ValueError, match="Screen"):
        r.print_stream("Screen")
    with pytest.raises(ValueError, match="HPLaserJetII"):
        r.print_stream("LaserJet")


def png_decode(data: bytes) -> Tuple[np.ndarray, List[Tuple[int, int, int]]]:
    """A palette PNG's pixels (its indices) and its palette: the chunks, the inflated rows, each row's
    filter undone, the indices unpacked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        assert zlib.crc32(kind + body) == struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]
        chunks.append((kind, body))
        at += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND"
    width, height, bits, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert colour_type == 3 and interlace == 0
    palette_bytes = b"".join(body for kind, body in chunks if kind == b"PLTE")
    palette = [tuple(palette_bytes[i:i + 3]) for i in range(0, len(palette_bytes), 3)]
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = (width * bits + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - 1] if i >= 1 else 0
            up, up_left = previous[i], previous[i - 1] if i >= 1 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
            else:
                assert kind == 0
        rows.append(bytes(row))
        previous = row
    packed = np.frombuffer(b"".join(rows), dtype=np.uint8).reshape(height, stride)
    unpacked = np.unpackbits(packed, axis=1)[:, :width * bits].reshape(height, width, bits)
    return (unpacked * (1 << np.arange(bits - 1, -1, -1))).sum(axis=2), palette


@pytest.mark.parametrize("path", RASTER_EXAMPLES, ids=lambda p: p.name)
def test_notebook_png_holds_the_pixels(path: pathlib.Path) -> None:
    r = kvfile.read_raster(path)
    indices, palette = png_decode(r._repr_png_())
    assert np.array_equal(indices, r.pixels)
    # Grey level 0 white to 3 black.
    assert palette == [(255, 255, 255), (170, 170, 170), (85, 85, 85), (0, 0, 0)][:len(palette)]
    assert len(palette) >= int(r.pixels.max()) + 1
    assert repr(r) == f"<kvfile.Raster {str(path)!r}: {r.width} x {r.height}, depth {r.depth}>"

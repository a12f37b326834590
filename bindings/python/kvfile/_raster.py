"""Screen dumps (raster files): their pixels as a numpy array, rfconv's images and rfprint's printer streams."""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict, Mapping, Optional, Tuple, Union

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

from . import _native
from ._measurement import Source
from ._programs import run

# rfconv's formats by name, and the letters of their -f options.
FORMATS: Dict[str, str] = {"gif": "g", "png": "n", "pcx": "p", "sun": "s", "raster": "c"}
# rfprint's printers (the window of -pScreen is the program's own).
MEDIA = ("Citoh1550", "Diconix150", "EpsonFX85_120dpi", "EpsonFX85_144dpi", "HPLaserJetII", "HPPaintJet",
         "HPThinkJet", "HalcyonJ3", "HalcyonK7", "Postscript_75dpi", "Postscript_150dpi", "Talaris1200")

Sides = Union[int, Tuple[int, int]]
Colour = Union[int, Tuple[int], Tuple[int, int], Tuple[int, int, int]]


def _sides(option: str, value: Sides) -> str:
    if isinstance(value, int):
        return f"{option}{value}"
    width, height = value
    return f"{option}{int(width)}:{int(height)}"


def _colour(value: Colour) -> str:
    parts = (value,) if isinstance(value, int) else tuple(value)
    return ":".join(str(int(p)) for p in parts)


class Raster:
    """A screen dump, loaded whole: `kvfile.read_raster(path_or_bytes)`."""

    def __init__(self, source: Source, name: Optional[str] = None) -> None:
        self._native = _native.Raster(source, name)
        self.name: str = self._native.name
        self.width: int = self._native.width
        self.height: int = self._native.height
        self.depth: int = self._native.depth
        self.version: int = self._native.version
        self._pixels: Optional[npt.NDArray[np.uint8]] = None

    @property
    def pixels(self) -> npt.NDArray[np.uint8]:
        """The grey levels (uint8, 0 white to 3 black; a dump of depth 1 holds 0 and 1), height x width,
        the top row first. The array is the raster's own: read it, or copy it to change it."""
        if self._pixels is None:
            pixels = self._native.pixels()
            pixels.setflags(write=False)
            self._pixels = pixels
        return self._pixels

    @property
    def data(self) -> bytes:
        """The file's bytes, as far as the loader read them."""
        return self._native.data

    def convert(self, format: str = "gif", *, turn: bool = False, scale: Optional[Sides] = None,
                border: Optional[Sides] = None, invert: bool = False, values: Optional[Mapping[int, int]] = None,
                colours: Optional[Mapping[int, Colour]] = None) -> bytes:
        """The image that rfconv writes: `format` gif, png, pcx, sun or raster (-f); `turn` a quarter turn
        clockwise (-r); `scale` w or (w, h) (-s); `border` w or (w, h) (-b); `invert` the grey levels
        (-i), then `values` {grey level: output value} (-p); `colours` {output value: (R, G, B)} or only
        the red (or red and green) (-c). An option that rfconv refuses raises ValueError with its
        message."""
        if format not in FORMATS:
            raise ValueError(f"format {format!r}: one of {', '.join(FORMATS)}")
        args = ["-f" + FORMATS[format]]
        if turn:
            args.append("-r")
        if scale is not None:
            args.append(_sides("-s", scale))
        if border is not None:
            args.append(_sides("-b", border))
        if invert:
            args.append("-i")
        for grey, value in (values or {}).items():
            args.append(f"-p{int(grey)}={int(value)}")
        for value, colour in (colours or {}).items():
            args.append(f"-c{int(value)}={_colour(colour)}")
        return run(self._native.run, "rfconv", args, self.name)

    def print_stream(self, medium: str) -> bytes:
        """The printer stream that rfprint -p<medium> sends the printer (MEDIA names them)."""
        if medium not in MEDIA:
            raise ValueError(f"medium {medium!r}: one of {', '.join(MEDIA)}"
                             + ("; the window of Screen is rfprint's own" if medium == "Screen" else ""))
        return run(self._native.run, "rfprint", ["-p" + medium], self.name)

    def _repr_png_(self) -> bytes:
        return self.convert("png")

    def __repr__(self) -> str:
        return f"<kvfile.Raster {self.name!r}: {self.width} x {self.height}, depth {self.depth}>"


def read_raster(source: Source, name: Optional[str] = None) -> Raster:
    """Reads a screen dump whole: a path, or its bytes. `name` is what messages call it (the path, or
    "<stdin>" for bytes). A file that is damaged or not a raster file raises FormatError with rfconv's
    message; one that cannot be read, OSError."""
    return Raster(source, name)

"""kvfile: the diskette files of the KV6040/KV6045 logic analyzers in Python.

    m = kvfile.read_measurement("capture.mf")     # what the file holds, its samples as numpy arrays
    m.samples("timing", labels=True)              # a row per sample, a column per label
    m.to_vcd(labels=True, period="10ns")          # mfconv's documents, to the byte
    r = kvfile.read_raster("dump.ras")            # a screen dump: r.pixels, r.convert("png")

A damaged file raises FormatError (a ValueError) with the programs' message, one that cannot be read
OSError. The library works without the interpreter's lock, so threads read files side by side.
"""

from ._measurement import (KINDS, MEASUREMENTS, Analyzer, Label, Measurement, MeasurementFile, Pod, Status,
                           Trigger, listing, read_measurement)
from ._native import package_version as __version__
from ._programs import FormatError, ProgramWarning, run_program
from ._raster import FORMATS, MEDIA, Raster, read_raster

__all__ = [
    "FORMATS", "KINDS", "MEASUREMENTS", "MEDIA", "Analyzer", "FormatError", "Label", "Measurement",
    "MeasurementFile", "Pod", "ProgramWarning", "Raster", "Status", "Trigger", "listing", "read_measurement",
    "read_raster", "run_program",
]

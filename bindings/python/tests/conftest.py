"""What the tests of the Python module share: the programs of the same build, run as a user runs them,
the example files, and random measurement files written by kv_make_measurements.

The CTest test `python` sets KV_BIN (the build's programs), KV_SOURCE (the source tree) and
KV_MAKE_MEASUREMENTS (the generator of random files), and PYTHONPATH to the build's module."""

from __future__ import annotations

import os
import pathlib
import random
import struct
import subprocess
from typing import List, NamedTuple, Optional, Sequence

import pytest

SOURCE = pathlib.Path(os.environ.get("KV_SOURCE", pathlib.Path(__file__).resolve().parents[3]))
BIN = pathlib.Path(os.environ.get("KV_BIN", SOURCE / "build" / "bin"))
MAKE_MEASUREMENTS = os.environ.get("KV_MAKE_MEASUREMENTS", str(SOURCE / "build" / "bindings" / "python" / "tests"
                                                                / "kv_make_measurements"))
EXAMPLES = SOURCE / "examples"
MEASUREMENT_EXAMPLES = sorted(EXAMPLES.glob("*.mf"))
RASTER_EXAMPLES = sorted(EXAMPLES.glob("*.ras"))
RANDOM_FILES = 40  # measurement files of every version, compared with the programs document by document


class Result(NamedTuple):
    status: int
    out: bytes
    err: bytes

    @property
    def message(self) -> str:
        """The messages, without the usage text that may follow them."""
        text = self.err.decode("utf-8", "replace").rstrip("\n")
        return text.split("\nUsage : ")[0] if not text.startswith("Usage : ") else ""


def program(name: str, args: Sequence[str], stdin: Optional[bytes] = None) -> Result:
    """The built program run as a user runs it, quiet, on the arguments (and standard input)."""
    done = subprocess.run([str(BIN / name), "-q", *map(str, args)], input=stdin if stdin is not None else b"",
                          capture_output=True, check=False)
    return Result(done.returncode, done.stdout, done.stderr)


def make_measurements(folder: pathlib.Path, count: int, first_seed: int = 1, prefix: str = "random-") -> List[pathlib.Path]:
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run([MAKE_MEASUREMENTS, str(folder), str(count), str(first_seed), prefix], check=True)
    return sorted(folder.glob(prefix + "*.mf"))


def big_measurement(path: pathlib.Path, samples: int = 32000, seed: int = 1) -> pathlib.Path:
    """A version-3 file of two measurements of six pods with `samples` random timing, state and glitch
    samples each, the analyzer blocks and the settings of the version-3 example (bench/lib/big_mf.sh's
    file, of other random samples)."""
    example = (EXAMPLES / "kv6045-v3.mf").read_bytes()
    analyzers, settings = example[0xb1:0x107], example[0x1a5:]
    rng = random.Random(seed)

    def measurement() -> bytes:
        parts = [struct.pack(">BI", 0x2D, 0x3E49E6F8)]
        for pod in range(1, 7):
            parts.append(struct.pack(">BHH", 0 if pod <= 3 else 1, 0xFFFF, 0xFFFF))
            for _ in range(3):
                parts.append(struct.pack(f">H{samples}H", samples, *(rng.randrange(65536) for _ in range(samples))))
        return b"".join(parts) + analyzers

    new, ref = measurement(), measurement()
    at_ref = 28 + len(new)
    header = struct.pack(">4BHH2BIIIIH", 0x71, 0x76, 0x82, 0x41, 3, 0, 0x2D, 0x2D, 28, at_ref, at_ref + len(ref),
                         0x3C8981B8, 0)
    path.write_bytes(header + new + ref + settings)
    return path


@pytest.fixture(scope="session")
def big_measurement_file(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    return big_measurement(tmp_path_factory.mktemp("big") / "big.mf")


@pytest.fixture(scope="session")
def random_measurements(tmp_path_factory: pytest.TempPathFactory) -> List[pathlib.Path]:
    return make_measurements(tmp_path_factory.mktemp("random"), RANDOM_FILES)


def pytest_report_header() -> List[str]:
    return [f"kvfile programs: {BIN}", f"examples: {EXAMPLES}"]

"""What the tests of the Python module share: the programs of the same build, run as a user runs them,
the example files, and random measurement files written by kv_make_measurements.

The CTest test `python` sets KV_BIN (the build's programs), KV_SOURCE (the source tree) and
KV_MAKE_MEASUREMENTS (the generator of random files), and PYTHONPATH to the build's module."""

from __future__ import annotations

import os
import pathlib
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


@pytest.fixture(scope="session")
def random_measurements(tmp_path_factory: pytest.TempPathFactory) -> List[pathlib.Path]:
    return make_measurements(tmp_path_factory.mktemp("random"), RANDOM_FILES)


def pytest_report_header() -> List[str]:
    return [f"kvfile programs: {BIN}", f"examples: {EXAMPLES}"]

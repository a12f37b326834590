"""examples/archive.py on a local Dask cluster of two workers over a few hundred generated files in a
folder tree, against a serial run of the same tree: the same table, row for row."""

from __future__ import annotations

import csv
import os
import pathlib
import shutil
import subprocess
import sys
from typing import Dict, List

import pytest

from conftest import EXAMPLES, MEASUREMENT_EXAMPLES, make_measurements

ARCHIVE = EXAMPLES / "archive.py"


def archive(*args: str) -> None:
    done = subprocess.run([sys.executable, str(ARCHIVE), *args], capture_output=True, text=True, check=False,
                          timeout=600)
    assert done.returncode == 0, done.stderr


def table(path: pathlib.Path) -> List[Dict[str, str]]:
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


@pytest.fixture(scope="module")
def tree(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    root = tmp_path_factory.mktemp("captures")
    for k, folder in enumerate(("2001/may", "2001/june", "2002")):
        make_measurements(root / folder, 100, first_seed=1000 * k + 1)
    (root / "examples").mkdir()
    for path in MEASUREMENT_EXAMPLES:
        shutil.copy(path, root / "examples" / path.name.upper())  # *.MF too
    (root / "examples" / "cut.mf").write_bytes(MEASUREMENT_EXAMPLES[0].read_bytes()[:100])
    (root / "examples" / "notes.txt").write_text("not a capture\n")
    return root


def test_a_cluster_of_two_makes_the_serial_table(tree: pathlib.Path, tmp_path: pathlib.Path) -> None:
    pytest.importorskip("distributed")
    archive(str(tree), "--workers", "2", "--batch", "8", "-o", str(tmp_path / "dask.csv"))
    archive(str(tree), "--serial", "-o", str(tmp_path / "serial.csv"))
    rows = table(tmp_path / "dask.csv")
    assert rows == table(tmp_path / "serial.csv")
    files = {row["file"] for row in rows}
    assert len(files) == 300 + len(MEASUREMENT_EXAMPLES) + 1
    assert not any(f.endswith(".txt") for f in files)
    capture = [row for row in rows if row["file"] == os.path.join("examples", "KV6045-CAPTURE.MF")]
    assert [row["measurement"] for row in capture] == ["new", "reference"]
    assert capture[0]["date"] == "2001-05-18T21:35:28" and capture[0]["kinds"] == "timing state"
    assert (capture[0]["timing_samples"], capture[0]["analyzer2_timing_trigger"],
            capture[0]["analyzer2_timing_measured"]) == ("64", "17", "64")
    cut = [row for row in rows if row["file"].endswith("cut.mf")]
    assert len(cut) == 1 and cut[0]["error"].endswith("cut.mf : Premature EOF")


def test_a_labels_samples_across_files(tree: pathlib.Path, tmp_path: pathlib.Path) -> None:
    pytest.importorskip("distributed")
    archive(str(tree / "examples"), "--label", "CLK", "--workers", "2", "--ship", "-o", str(tmp_path / "dask.csv"))
    archive(str(tree / "examples"), "--label", "CLK", "--serial", "-o", str(tmp_path / "serial.csv"))
    rows = table(tmp_path / "dask.csv")
    assert rows == table(tmp_path / "serial.csv")
    capture = [row for row in rows if row["file"] == "KV6045-CAPTURE.MF" and row["measurement"] == "new"]
    assert len(capture) == 64 and {row["value"] for row in capture} == {"0", "1"}
    assert [row["sample"] for row in capture if row["trigger"] == "1"] == ["17"]

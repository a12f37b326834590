"""Damaged, hostile and unreadable files: a damaged one raises FormatError (a ValueError) with the
program's message, one that cannot be read OSError, and no bytes at all crash the interpreter or make it
read more than the format reaches."""

from __future__ import annotations

import os
import pathlib
import random
import subprocess
import sys
from typing import List

import pytest

import kvfile
from conftest import MEASUREMENT_EXAMPLES, RASTER_EXAMPLES, program


def cuts(size: int) -> List[int]:
    """Every length up to 64, then every seventh, then the last few."""
    return sorted(set(range(min(size, 64))) | set(range(64, size, 7)) | set(range(max(0, size - 4), size)))


@pytest.mark.parametrize("path", MEASUREMENT_EXAMPLES, ids=lambda p: p.name)
def test_cut_measurement_files_say_what_the_programs_say(path: pathlib.Path, tmp_path: pathlib.Path) -> None:
    data = path.read_bytes()
    for size in cuts(len(data)):
        cut = data[:size]
        expected = program("mfconv", ["-fj"], cut)  # reads the whole file, as read_measurement does
        assert expected.status == 1
        with pytest.raises(kvfile.FormatError) as raised:
            kvfile.read_measurement(cut)
        assert isinstance(raised.value, ValueError)
        assert str(raised.value) == expected.message
        listing = program("mfprint", ["-p"], cut)
        with pytest.raises(kvfile.FormatError) as raised:
            kvfile.listing(cut)
        assert str(raised.value) == listing.message
        assert raised.value.output == listing.out  # the listing as far as it went
    # Named: the message names the file as the program does.
    named = tmp_path / "cut.mf"
    named.write_bytes(data[:len(data) // 2])
    with pytest.raises(kvfile.FormatError) as raised:
        kvfile.read_measurement(named)
    assert str(raised.value) == program("mfconv", ["-fj", named]).message
    assert str(raised.value).startswith(str(named) + " : ")
    with pytest.raises(kvfile.FormatError) as raised:
        kvfile.listing(named, "hnrs")
    assert str(raised.value) == program("mfprint", ["-phnrs", named]).message


@pytest.mark.parametrize("path", RASTER_EXAMPLES[:2], ids=lambda p: p.name)
def test_cut_rasters_say_what_rfconv_says(path: pathlib.Path) -> None:
    data = path.read_bytes()
    for size in cuts(min(len(data), 400)) + [len(data) - 1]:
        expected = program("rfconv", ["-fc"], data[:size])
        assert expected.status == 1
        with pytest.raises(kvfile.FormatError) as raised:
            kvfile.read_raster(data[:size], name="dump.ras")
        assert str(raised.value) == expected.message.replace("<stdin>", "dump.ras")


def hostile(seed: int, examples: List[bytes]) -> bytes:
    """Bytes of every sort: an example with bytes changed, cut, or grown; noise; a header of any words."""
    rng = random.Random(seed)
    kind = seed % 4
    if kind == 3:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(64)))
    data = bytearray(rng.choice(examples))
    for _ in range(rng.randrange(1, 12)):
        at = rng.randrange(len(data))
        if kind == 0:
            data[at] = rng.randrange(256)
        elif kind == 1:
            data[at:at + 2] = rng.choice([b"\xff\xff", b"\x7f\xff", b"\x80\x00", b"\x00\x00"])
        else:
            data[at:at + 4] = rng.randrange(1 << 32).to_bytes(4, "big")
    return bytes(data[:rng.randrange(len(data) + 1)] if rng.random() < 0.3 else data)


def test_hostile_measurement_bytes() -> None:
    examples = [p.read_bytes() for p in MEASUREMENT_EXAMPLES]
    read = 0
    for seed in range(400):
        data = hostile(seed, examples)
        expected = program("mfconv", ["-fj"], data)
        try:
            m = kvfile.read_measurement(data)
        except kvfile.FormatError as e:
            assert expected.status == 1 and str(e) == expected.message, seed
            continue
        assert expected.status == 0, seed
        assert m.to_json().encode("utf-8", "surrogateescape") == expected.out
        assert m.summary().encode() == program("mfconv", ["-fi"], data).out
        for kind in m.new.kinds if m.new else ():
            assert m.samples(kind).shape[0] > 0
        read += 1
    assert 0 < read < 400


def test_hostile_raster_bytes() -> None:
    examples = [p.read_bytes()[:2000] for p in RASTER_EXAMPLES]
    for seed in range(300):
        data = hostile(seed, examples)
        expected = program("rfconv", ["-fc"], data)
        try:
            r = kvfile.read_raster(data)
        except kvfile.FormatError as e:
            assert expected.status == 1 and str(e) == expected.message, seed
            continue
        assert expected.status == 0, seed
        assert r.convert("raster") == expected.out
        assert r.pixels.shape == (r.height, r.width)


def test_a_huge_header_claims_no_memory() -> None:
    # 32767 x 32767 pixels of depth 2 said, 20 bytes there: Premature EOF, at once.
    data = bytes.fromhex("610a5926 0000 7fff 7fff 0002 00000000") + b"\0" * 4
    with pytest.raises(kvfile.FormatError, match="Premature EOF"):
        kvfile.read_raster(data)


def test_unreadable_files_raise_oserror(tmp_path: pathlib.Path) -> None:
    missing = tmp_path / "missing.mf"
    for read in (kvfile.read_measurement, kvfile.read_raster, kvfile.listing):
        with pytest.raises(FileNotFoundError) as raised:
            read(missing)
        assert raised.value.filename == str(missing)
        with pytest.raises(IsADirectoryError):
            read(tmp_path)
    if os.geteuid() != 0:  # root reads any file
        locked = tmp_path / "locked.mf"
        locked.write_bytes(MEASUREMENT_EXAMPLES[0].read_bytes())
        locked.chmod(0)
        for read in (kvfile.read_measurement, kvfile.listing):
            with pytest.raises(PermissionError):
                read(locked)
    with pytest.raises(TypeError):
        kvfile.read_measurement(12)  # type: ignore[arg-type]


def test_endless_inputs_are_read_no_further_than_the_format_reaches() -> None:
    # /dev/zero: four bytes tell that it is neither kind of file.
    with pytest.raises(kvfile.FormatError, match="/dev/zero"):
        kvfile.read_measurement("/dev/zero")
    with pytest.raises(kvfile.FormatError, match="No KV6040/6045 raster file"):
        kvfile.read_raster("/dev/zero")


def test_a_read_error_is_an_oserror_with_the_programs_message() -> None:
    # A file that opens but whose first read fails: the memory of a process, at offset 0 unmapped.
    if not pathlib.Path("/proc/self/mem").exists():
        pytest.skip("no /proc")
    for read in (kvfile.read_measurement, kvfile.read_raster):
        with pytest.raises(OSError) as raised:
            read("/proc/self/mem")
        assert not isinstance(raised.value, kvfile.FormatError)
    with pytest.raises(OSError, match="/proc/self/mem : Read error"):
        kvfile.listing("/proc/self/mem")


def test_no_bytes_crash_the_interpreter(tmp_path: pathlib.Path) -> None:
    # In a child interpreter, so that a crash is a failure here rather than the end of the tests.
    script = tmp_path / "run.py"
    script.write_text(
        "import random, kvfile\n"
        "rng = random.Random(7)\n"
        "for n in range(3000):\n"
        "    data = bytes(rng.randrange(256) for _ in range(rng.randrange(300)))\n"
        "    data = rng.choice([bytes.fromhex('71768241'), bytes.fromhex('610a5926')]) + data\n"
        "    for read in (kvfile.read_measurement, kvfile.read_raster):\n"
        "        try:\n"
        "            read(data)\n"
        "        except kvfile.FormatError:\n"
        "            pass\n"
        "print('done')\n")
    done = subprocess.run([sys.executable, str(script)], capture_output=True, check=False, text=True)
    assert done.returncode == 0 and done.stdout == "done\n", done.stderr

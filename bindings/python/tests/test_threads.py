"""Threads: files read, converted and printed in two threads at once come out as they do one after the
other, and the library works without the interpreter's lock, so that another thread runs meanwhile."""

from __future__ import annotations

import pathlib
import sys
import threading
from concurrent.futures import ThreadPoolExecutor
from typing import Callable, List, Tuple

import kvfile
from conftest import MEASUREMENT_EXAMPLES, RASTER_EXAMPLES


def work(path: pathlib.Path) -> Tuple:
    """Everything the module does with a file, as one result."""
    if path.suffix == ".ras":
        r = kvfile.read_raster(path)
        return (r.pixels.tobytes(), r.convert("gif"), r.convert("png", scale=2), r.convert("pcx", turn=True),
                r.print_stream("HPLaserJetII"), r.print_stream("Postscript_75dpi"), r.print_stream("EpsonFX85_120dpi"))
    m = kvfile.read_measurement(path)
    kinds = m.new.kinds if m.new else ()
    return (m.summary(), m.to_json(), m.listing(), m.difference(),
            *[(m.samples(k).tobytes(), m.to_vcd(k, labels=True), m.to_csv(k), m.to_session(k)) for k in kinds])


def test_two_threads_at_once_do_as_one(random_measurements: List[pathlib.Path]) -> None:
    paths = (MEASUREMENT_EXAMPLES + RASTER_EXAMPLES + random_measurements) * 2
    serial = [work(p) for p in paths]
    with ThreadPoolExecutor(max_workers=2) as pool:
        parallel = list(pool.map(work, paths))
    assert parallel == serial


def released_while(call: Callable[[], object]) -> bool:
    """Whether another thread ran while `call` was inside the library. With the switch interval far
    beyond the test, a thread that holds the lock keeps it until it lets it go: the main thread, woken
    by the worker before its call, can only run before the call ends if the call released the lock."""
    inside, done = threading.Event(), threading.Event()

    def worker() -> None:
        inside.set()  # wakes the main thread, which then waits for the lock
        call()
        done.set()

    thread = threading.Thread(target=worker)
    thread.start()
    inside.wait()
    ran_inside = not done.is_set()
    thread.join()
    return ran_inside


def test_the_library_works_without_the_interpreters_lock(big_measurement_file: pathlib.Path) -> None:
    # A large file, so that the main thread is scheduled while the library is still at it.
    big = big_measurement_file
    data = big.read_bytes()
    m = kvfile.read_measurement(big)
    r = kvfile.read_raster(RASTER_EXAMPLES[0].with_name("timing-640x480-d2.ras"))
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        calls = {
            "read_measurement": lambda: kvfile.read_measurement(big),
            "read_measurement of bytes": lambda: kvfile.read_measurement(data),
            "samples": lambda: m.samples("glitch", labels=True),
            "to_json": m.to_json,
            "to_vcd": m.to_vcd,
            "run_program": lambda: kvfile.run_program("mfprint", ["-q", "-p"], data),
            "convert": lambda: r.convert("pcx", scale=9),
            "print_stream": lambda: r.print_stream("Postscript_150dpi"),
        }
        # Tries each, as many as a loaded machine may need: a call that releases the lock nearly always lets
        # the main thread in at once.
        for name, call in calls.items():
            assert any(released_while(call) for _ in range(100)), name
    finally:
        sys.setswitchinterval(interval)

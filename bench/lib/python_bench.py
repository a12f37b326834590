"""The timings of bench/python.sh: run with the module on PYTHONPATH, in the folder where the script has
put big.mf and decode_samples. Prints the medians and the ratios against their goals.
Usage: python_bench.py work-folder runs"""

import os
import pathlib
import random
import statistics
import struct
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import kvfile

work = pathlib.Path(sys.argv[1])
runs = int(sys.argv[2])
source = pathlib.Path(__file__).resolve().parents[2]


def median_seconds(call, n):
    times = []
    for _ in range(n):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def verdict(ratio, goal, at_most=True):
    within = ratio <= goal if at_most else ratio >= goal
    return f"(goal: {goal} or {'less' if at_most else 'more'})" + ("" if within else "  OUTSIDE THE GOAL")


# ---- The samples into numpy against the library in C++.
big = work / "big.mf"
decoded = subprocess.run([str(work / "decode_samples"), str(big), str(runs)], capture_output=True, text=True,
                         check=True).stdout.split()
cpp = float(decoded[0])


def to_numpy():
    samples = kvfile.read_measurement(big).samples("timing")
    assert samples.shape == (32000, 96)
    return samples


assert int(to_numpy().sum()) == int(decoded[1])
python = median_seconds(to_numpy, runs)
ratio = python / cpp
print(f"samples of the {big.stat().st_size}-byte file into numpy: {python * 1e3:.1f} ms, "
      f"the library's decode in C++ {cpp * 1e3:.1f} ms")
print(f"  numpy / C++: {ratio:.2f} {verdict(ratio, 1.5)}")


# ---- 400 files in four threads against one.
def small_file(path, seed, samples=2000):
    example = (source / "examples" / "kv6045-v3.mf").read_bytes()
    analyzers, settings = example[0xb1:0x107], example[0x1a5:]
    rng = random.Random(seed)

    def measurement():
        parts = [struct.pack(">BI", 0x2D, 0x3E49E6F8)]
        for pod in range(1, 7):
            parts.append(struct.pack(">BHH", 0 if pod <= 3 else 1, 0xFFFF, 0xFFFF))
            for _ in range(3):
                parts.append(struct.pack(f">H{samples}H", samples, *rng.choices(range(65536), k=samples)))
        return b"".join(parts) + analyzers

    new, ref = measurement(), measurement()
    at_ref = 28 + len(new)
    header = struct.pack(">4BHH2BIIIIH", 0x71, 0x76, 0x82, 0x41, 3, 0, 0x2D, 0x2D, 28, at_ref, at_ref + len(ref),
                         0x3C8981B8, 0)
    path.write_bytes(header + new + ref + settings)


files = work / "files"
files.mkdir()
paths = []
for k in range(400):
    paths.append(files / f"capture-{k:03}.mf")
    small_file(paths[-1], k)


def one_file(path):
    m = kvfile.read_measurement(path)
    return m.samples("timing").shape, len(m.summary()), len(m.to_vcd("state"))


def all_files(threads):
    with ThreadPoolExecutor(max_workers=threads) as pool:
        return list(pool.map(one_file, paths))


assert all_files(1) == all_files(4)
rounds = max(3, runs // 3)
one = median_seconds(lambda: all_files(1), rounds)
four = median_seconds(lambda: all_files(4), rounds)
cores = len(os.sched_getaffinity(0))
print(f"400 files of {paths[0].stat().st_size} bytes (read, samples, summary, VCD): one thread {one:.2f} s, "
      f"four threads {four:.2f} s, on {cores} cores")
speedup = one / four
goal = 3.0 if cores >= 4 else max(1.0, cores * 0.75)  # three quarters of the cores' rate
print(f"  one / four threads: {speedup:.2f} {verdict(speedup, goal, at_most=False)}")


# ---- import kvfile against import numpy, each in a fresh interpreter.
def fresh(code):
    return lambda: subprocess.run([sys.executable, "-c", code], check=True)


numpy_import = median_seconds(fresh("import numpy"), runs)
kvfile_import = median_seconds(fresh("import kvfile"), runs)
nothing = median_seconds(fresh("pass"), runs)
ratio = kvfile_import / numpy_import
print(f"import in a fresh python3: kvfile {kvfile_import * 1e3:.1f} ms, numpy {numpy_import * 1e3:.1f} ms, "
      f"the interpreter alone {nothing * 1e3:.1f} ms")
print(f"  import kvfile: {(kvfile_import - nothing) * 1e3:.1f} ms beyond the interpreter's start "
      f"{verdict(round((kvfile_import - nothing) * 1e3, 1), 50)}")

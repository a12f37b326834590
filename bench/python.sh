#!/usr/bin/env bash
# The Python module (build/python) beside the library in C++ and beside itself:
#  - the samples of bench/lib/big_mf.sh's file (2.3 MB, 32000 samples of each kind on six pods) into
#    numpy (kvfile.read_measurement, then samples("timing")) against the library's own decode of the same
#    file and the same samples from C++ (bench/lib/decode_samples.cpp): goal 1.5 or less;
#  - 400 files (of 2000 samples of each kind; each read, its samples taken, its summary and its VCD made)
#    in four threads against one: goal 3.0 or more where four cores are there (the GIL is released while
#    the library works);
#  - `import kvfile` in a fresh python3, beyond the interpreter's own start: goal 50 ms or less (numpy
#    is imported with the first array, not with the module).
# Medians of RUNS runs (default 11), printed as ratios. Needs g++ and the module built (python3-pybind11,
# python3-numpy); without the module it says so.
# Usage: bench/python.sh [bin-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
build=$(dirname "$bin")
runs=${RUNS:-11}
python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ -z $python || ! -d $build/python/kvfile ]]; then
  echo "bench: the Python module is not built in $build (Debian packages python3-pybind11, python3-numpy, python3-dev)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib/big_mf.sh
source bench/lib/big_mf.sh
big_mf "$work/big.mf"
"${CXX:-c++}" -O2 -std=c++20 -I. -I"$build/generated" -o "$work/decode_samples" bench/lib/decode_samples.cpp \
  "$build/kvfile/libkvfile.a" -ldl
PYTHONPATH=$build/python PYTHONDONTWRITEBYTECODE=1 "$python" bench/lib/python_bench.py "$work" "$runs"

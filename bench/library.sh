#!/usr/bin/env bash
# Why the library is installed as a static archive: a program's start-up linked with libkvfile.a against
# the same program linked with a shared libkvfile.so made of the same objects (the archive is
# position-independent). Two programs, each a short job where start-up is most of the time: mfprint
# listing examples/kv6045.mf whole, and the example examples/fields.cpp picking one field of it. Both
# variants link the C++ runtime as a shared library, as a programmer's program does; only libkvfile
# differs. The timer (bench/lib/pair.cpp) runs them in turn, RUNS times each, and prints the medians of
# one run and of the ratios shared / static, pair by pair.
# Usage: bench/library.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
build=$(cd "$bin/.." && pwd)
runs=${RUNS:-401}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
archive=$build/kvfile/libkvfile.a
objects=$build/programs/CMakeFiles/mfprint.dir/mfprint/main.cpp.o
for f in "$archive" "$objects" "$build/programs/libmfprint_lib.a" "$build/programs/libkv_frame.a"; do
  [[ -f $f ]] || { echo "bench: $f is missing: run make first" >&2; exit 1; }
done

"$cxx" -O2 -std=c++20 -o "$work/pair" bench/lib/pair.cpp
"$cxx" -shared -o "$work/libkvfile.so" -Wl,--whole-archive "$archive" -Wl,--no-whole-archive -ldl
programs=("$objects $build/programs/libmfprint_lib.a $build/programs/libkv_frame.a" "-O2 -std=c++20 -I. examples/fields.cpp")
names=(mfprint fields)
for k in 0 1; do
  # shellcheck disable=SC2086 # the sources and flags are words
  "$cxx" ${programs[k]} "$archive" -ldl -o "$work/${names[k]}-static"
  # shellcheck disable=SC2086
  "$cxx" ${programs[k]} -L"$work" -Wl,-rpath,"$work" -lkvfile -ldl -o "$work/${names[k]}-shared"
done
commands=("-q -p examples/kv6045.mf" "examples/kv6045.mf production_time")

printf '%-8s %-36s %10s %10s %14s %13s %13s\n' program arguments "static s" "shared s" "shared/static" \
  "static bytes" "shared bytes"
for k in 0 1; do
  read -r shared static ratio < <("$work/pair" "$runs" "$work/${names[k]}-shared ${commands[k]}" \
    "$work/${names[k]}-static ${commands[k]}")
  printf '%-8s %-36s %10s %10s %14s %13s %13s\n' "${names[k]}" "${commands[k]}" "$static" "$shared" "$ratio" \
    "$(stat -c %s "$work/${names[k]}-static")" "$(stat -c %s "$work/${names[k]}-shared")"
done
echo "(the shared programs load libkvfile.so besides, $(stat -c %s "$work/libkvfile.so") bytes)"

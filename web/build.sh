#!/usr/bin/env bash
# Builds the page: the programs' libraries compiled to WebAssembly by Emscripten, then the one file
# <build>/web/index.html. The compiled objects stay in <build>/web-build, so a second run only relinks
# what changed.
# Usage: web/build.sh [build-dir] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
# Debian's Emscripten finds its node modules (acorn) there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$build/web-build/CMakeCache.txt" ]; then
  emcmake cmake -S web -B "$build/web-build" >/dev/null
fi
cmake --build "$build/web-build" -j "$jobs"

#!/usr/bin/env bash
# The page (make web): the size of its WebAssembly for all four programs, plain and gzip-compressed,
# against 600 KB and 200 KB; how long headless chromium takes from opening the page (from disk and over
# http) to the programs being ready, against 1 s; and the listing of examples/kv6045.mf (mfprint -p) in
# the page against the native program started from the shell, against 3 times. Each time is the median of
# RUNS runs (page loads in a fresh browser context). Without Emscripten or chromium it says so and ends.
# Usage: bench/web.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
build=$(cd "$bin/.." && pwd)
runs=${RUNS:-21}
# shellcheck source=bench/lib/big_mf.sh
source bench/lib/big_mf.sh

for tool in em++ node npm /usr/bin/chromium gzip; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages emscripten, nodejs, npm, chromium): the page is not measured"; exit 0; }
done
tests/web/prepare.sh "$build" >/dev/null

wasm=$build/web-build/kv.wasm
size=$(stat -c %s "$wasm")
gz=$(gzip -9c "$wasm" | wc -c)
page=$(stat -c %s "$build/web/index.html")
above() { awk -v v="$1" -v g="$2" 'BEGIN { print v <= g ? "" : "  ABOVE THE GOAL" }'; }
printf 'the page: %d bytes (build/web/index.html, the WebAssembly inside it gzip-compressed, in base64)\n' "$page"
printf '  WebAssembly          %7d bytes (goal: 600000 or less)%s\n' "$size" "$(above "$size" 600000)"
printf '  WebAssembly, gzip -9 %7d bytes (goal: 200000 or less)%s\n' "$gz" "$(above "$gz" 200000)"

for ((i = 0; i < runs; i++)); do seconds_of "$bin/mfprint" -p examples/kv6045.mf; done | median >"$build/web-test/native"
KV_BUILD=$build KV_RUNS=$runs KV_NATIVE=$(cat "$build/web-test/native") node bench/lib/web_page.js

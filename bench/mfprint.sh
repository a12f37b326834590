#!/usr/bin/env bash
# mfprint against xxd on the same bytes: a version-3 measurement file of about 2.3 MB (two measurements of
# six pods with 32000 timing, state and glitch samples each, the analyzer blocks and the settings of the
# version-3 example), made at run time. mfprint lists it whole (-p), xxd dumps it; both write to /dev/null.
# The listing is three times as long as the dump (field names, offsets, binary digits), so the ratio says
# how close a full listing comes to a plain dump. The two run in turn, RUNS times each; the table shows the
# median time of one run and the median of the pairwise ratios, against the goal, and the peak memory.
# Usage: bench/mfprint.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-21}
goal=1.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib/big_mf.sh
source bench/lib/big_mf.sh

for tool in xxd perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages xxd, perl, time)" >&2; exit 1; }
done

big_mf "$work/big.mf"

# The listing must be complete: a run that ends early would look fast.
"$bin/mfprint" -p "$work/big.mf" "$work/big.lst" 2>/dev/null || { echo "bench: mfprint failed" >&2; exit 1; }

for ((i = 0; i < runs; i++)); do
  ours=$(seconds_of "$bin/mfprint" -p "$work/big.mf" /dev/null)
  theirs=$(seconds_of xxd "$work/big.mf")
  echo "$ours $theirs" >>"$work/times"
done
ours=$(awk '{ print $1 }' "$work/times" | median)
theirs=$(awk '{ print $2 }' "$work/times" | median)
ratio=$(awk '{ print $1 / $2 }' "$work/times" | median)
ours_kb=$(peak "$bin/mfprint" -p "$work/big.mf" /dev/null)
theirs_kb=$(peak xxd "$work/big.mf")

printf 'mfprint -p of a %d-byte version-3 file: %d listing lines, %d bytes\n' "$(stat -c %s "$work/big.mf")" \
  "$(wc -l <"$work/big.lst")" "$(stat -c %s "$work/big.lst")"
printf '  %-8s %8.1f ms  peak %6d KiB\n' mfprint "$(awk -v s="$ours" 'BEGIN { print s * 1000 }')" "$ours_kb"
printf '  %-8s %8.1f ms  peak %6d KiB\n' xxd "$(awk -v s="$theirs" 'BEGIN { print s * 1000 }')" "$theirs_kb"
awk -v r="$ratio" -v g="$goal" 'BEGIN { printf "mfprint / xxd: %.2f (goal: %.1f or less)%s\n", r, g, r <= g ? "" : "  ABOVE THE GOAL" }'

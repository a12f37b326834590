#!/usr/bin/env bash
# mfconv beside mfprint on the same file: the version-3 measurement file of about 2.3 MB that
# bench/mfprint.sh lists (two measurements of six pods with 32000 timing, state and glitch samples each,
# the analyzer blocks and the settings of the version-3 example), made at run time. mfconv writes its JSON
# of the whole file (-fj), the VCD of the new measurement's timing samples (-fv), the same with the
# labels (-fv -l, which reads the settings at the end of the file too), both measurements in one VCD
# (-fv -mb), the sigrok session file (-fs), the CSV (-fc) and with the labels (-fc -l), the summary (-fi)
# and the difference report (-fd); mfprint lists the whole file (-p).
# All write to /dev/null. Goal: each conversion within the time of the listing (a ratio of 1.0 or less).
# They run in turn, RUNS times each; the table shows the median time of one run and the peak memory, then
# each conversion's median ratio to the listing of the same round against the goal.
# Usage: bench/mfconv.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-11}
goal=1.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib/big_mf.sh
source bench/lib/big_mf.sh

for tool in perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages perl, time)" >&2; exit 1; }
done

big_mf "$work/big.mf"

sizes=()

# Every run must be complete: one that ends early would look fast.
rows=("mfprint -p" "mfconv -fj" "mfconv -fv" "mfconv -fv -l" "mfconv -fv -mb" "mfconv -fs" "mfconv -fc"
  "mfconv -fc -l" "mfconv -fi" "mfconv -fd")
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  "$bin/"$row "$work/big.mf" "$work/out" 2>/dev/null || { echo "bench: $row failed" >&2; exit 1; }
  size=$(stat -c %s "$work/out")
  sizes+=("$size")
done

for ((i = 0; i < runs; i++)); do
  line=
  for row in "${rows[@]}"; do
    # shellcheck disable=SC2086
    line+="$(seconds_of "$bin/"$row "$work/big.mf" /dev/null) "
  done
  echo "$line" >>"$work/times"
done

printf 'mfconv beside mfprint -p on a %d-byte version-3 file\n' "$(stat -c %s "$work/big.mf")"
for column in $(seq 1 ${#rows[@]}); do
  row=${rows[column - 1]}
  t=$(awk -v c=$column '{ print $c }' "$work/times" | median)
  # shellcheck disable=SC2086
  kb=$(peak "$bin/"$row "$work/big.mf" /dev/null)
  printf '  %-15s %8.1f ms  peak %7d KiB  output %9d bytes\n' "$row" "$(awk -v s="$t" 'BEGIN { print s * 1000 }')" \
    "$kb" "${sizes[column - 1]}"
done
# The ratios: the median of the pairwise ratios of each run to the listing of the same round.
above=0
conversions=$((${#rows[@]} - 1))
for column in $(seq 2 ${#rows[@]}); do
  ratio=$(awk -v c=$column '{ print $c / $1 }' "$work/times" | median)
  awk -v r="$ratio" -v g="$goal" -v name="${rows[column - 1]}" \
    'BEGIN { printf "%-15s / mfprint -p: %.2f (goal: %.1f or less)%s\n", name, r, g, r <= g ? "" : "  ABOVE THE GOAL" }'
  awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }' && above=$((above + 1))
done
if [ $above -eq 0 ]; then echo "all $conversions within the goal"; else echo "$above of $conversions above the goal"; fi

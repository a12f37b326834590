#!/usr/bin/env bash
# mfprint against the ordinary hex dumpers on the same bytes: a measurement file of about 1 MB (six pods,
# 30000 samples of each kind) listed whole, next to od and xxd dumping it. The dumpers do less (no field
# names, no binary digits), so the ratio says how close a full listing comes to a plain dump. Each command
# runs RUNS times; the table shows the time of one run.
# Usage: bench/mfprint.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in od xxd perl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

# A version-4 file whose new measurement holds six pods of 30000 timing, state and glitch samples each;
# the file ends after the pods, so the listing ends there with its premature-end message.
perl -e '
  srand(1);
  my $h = pack("C4 n n C2 N3 N n", 0x71, 0x76, 0x82, 0x41, 4, 0, 0x2d, 0x2d, 28, 0, 0, 0x40b02fd0, 0);
  my $m = pack("C N", 0x2d, 0x5f6e3c68);
  for my $pod (1 .. 6) {
    $m .= pack("C n n", 0, 0xffff, 0xffff);
    for my $kind (1 .. 3) {
      $m .= pack("n", 30000) . join("", map { pack("n", int(rand(65536))) } 1 .. 30000);
    }
  }
  print $h, $m;' >"$work/big.mf"

time_of() {
  local start end
  start=$(date +%s.%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s.%N)
  echo "$start $end $runs" | awk '{ printf "%.5f", ($2 - $1) / $3 }'
}

ours=$(time_of "$bin/mfprint" -pn "$work/big.mf" "$work/big.lst")
lines=$(wc -l <"$work/big.lst")
printf 'mfprint -pn: %.1f ms for %d listing lines of a %d-byte file\n' \
  "$(echo "$ours" | awk '{ print $1 * 1000 }')" "$lines" "$(stat -c %s "$work/big.mf")"
for peer in "od -A x -t x1" "xxd"; do
  # shellcheck disable=SC2086
  theirs=$(time_of $peer "$work/big.mf")
  printf '  %-16s %8.1f ms   mfprint takes %.1f times as long\n' "$peer" \
    "$(echo "$theirs" | awk '{ print $1 * 1000 }')" "$(echo "$ours $theirs" | awk '{ print $1 / $2 }')"
done

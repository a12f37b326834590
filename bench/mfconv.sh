#!/usr/bin/env bash
# mfconv beside mfprint on the same file: the version-3 measurement file of about 2.3 MB that
# bench/mfprint.sh lists (two measurements of six pods with 32000 timing, state and glitch samples each,
# the analyzer blocks and the settings of the version-3 example), made at run time. mfconv writes its JSON
# of the whole file (-fj), the VCD of the new measurement's timing samples (-fv), and the same with the
# labels (-fv -l, which reads the settings at the end of the file too); mfprint lists the whole file (-p).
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

for tool in perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages perl, time)" >&2; exit 1; }
done

# The file: the header, the new and the reference measurement (random samples), then the settings.
perl -e '
  srand(1);
  open(my $f, "<:raw", "examples/kv6045-v3.mf") or die "bench: examples/kv6045-v3.mf: $!\n";
  local $/;
  my $example = <$f>;
  my $analyzers = substr($example, 0xb1, 0x107 - 0xb1);  # the two analyzer acquisition blocks
  my $settings = substr($example, 0x1a5);
  sub measurement {
    my $m = pack("C N", 0x2d, 0x3e49e6f8);
    for my $pod (1 .. 6) {
      $m .= pack("C n n", $pod <= 3 ? 0 : 1, 0xffff, 0xffff);
      for my $kind (1 .. 3) {
        $m .= pack("n n*", 32000, map { int(rand(65536)) } 1 .. 32000);
      }
    }
    return $m . $analyzers;
  }
  my $new = measurement();
  my $ref = measurement();
  my $at_ref = 28 + length($new);
  my $at_settings = $at_ref + length($ref);
  print pack("C4 n n C2 N3 N n", 0x71, 0x76, 0x82, 0x41, 3, 0, 0x2d, 0x2d, 28, $at_ref, $at_settings,
             0x3c8981b8, 0), $new, $ref, $settings;' >"$work/big.mf"

# Every run must be complete: one that ends early would look fast.
"$bin/mfprint" -p "$work/big.mf" /dev/null 2>/dev/null || { echo "bench: mfprint failed" >&2; exit 1; }
"$bin/mfconv" -fj "$work/big.mf" "$work/big.json" 2>/dev/null || { echo "bench: mfconv -fj failed" >&2; exit 1; }
"$bin/mfconv" -fv -l "$work/big.mf" "$work/big.vcd" 2>/dev/null || { echo "bench: mfconv -fv failed" >&2; exit 1; }

seconds_of() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }'
}

for ((i = 0; i < runs; i++)); do
  listing=$(seconds_of "$bin/mfprint" -p "$work/big.mf" /dev/null)
  json=$(seconds_of "$bin/mfconv" -fj "$work/big.mf" /dev/null)
  vcd=$(seconds_of "$bin/mfconv" -fv "$work/big.mf" /dev/null)
  labels=$(seconds_of "$bin/mfconv" -fv -l "$work/big.mf" /dev/null)
  echo "$listing $json $vcd $labels" >>"$work/times"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf 'mfconv beside mfprint -p on a %d-byte version-3 file (JSON %d bytes, VCD with labels %d bytes)\n' \
  "$(stat -c %s "$work/big.mf")" "$(stat -c %s "$work/big.json")" "$(stat -c %s "$work/big.vcd")"
rows=("mfprint -p" "mfconv -fj" "mfconv -fv" "mfconv -fv -l")
for column in 1 2 3 4; do
  row=${rows[column - 1]}
  t=$(awk -v c=$column '{ print $c }' "$work/times" | median)
  # shellcheck disable=SC2086
  kb=$(peak "$bin/"$row "$work/big.mf" /dev/null)
  printf '  %-14s %8.1f ms  peak %7d KiB\n' "$row" "$(awk -v s="$t" 'BEGIN { print s * 1000 }')" "$kb"
done
# The ratios: the median of the pairwise ratios of each run to the listing of the same round.
above=0
for column in 2 3 4; do
  ratio=$(awk -v c=$column '{ print $c / $1 }' "$work/times" | median)
  awk -v r="$ratio" -v g="$goal" -v name="${rows[column - 1]}" \
    'BEGIN { printf "%-14s / mfprint -p: %.2f (goal: %.1f or less)%s\n", name, r, g, r <= g ? "" : "  ABOVE THE GOAL" }'
  awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }' && above=$((above + 1))
done
if [ $above -eq 0 ]; then echo "all three within the goal"; else echo "$above of three above the goal"; fi

#!/usr/bin/env bash
# rfprint beside the netpbm pipelines that print the same picture: -pHPLaserJetII against
# `pgmtopbm | pbmtolj`, -pPostscript_75dpi against `pnmtops`, -pEpsonFX85_120dpi against
# `pgmtopbm | pbmtoepson`, on the 720 x 350 example dump and on an 8000 x 8000 depth-2 picture of random
# runs of the four grey levels made at run time (the peers read the same pictures as PGM files, also made
# at run time). Everything writes to /dev/null. Ours and the peer's run in turn, RUNS times each (a run of
# the small picture is a batch of BATCH runs); the table shows the median time of one run, the median of
# the pairwise ratios against the goal, and the peak memory of one run.
# Usage: bench/rfprint.sh [bin-dir]    (RUNS=n, BATCH=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-21}
batch=${BATCH:-10}
small=examples/timing-720x350-d2.ras
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in pgmtopbm pbmtolj pbmtoepson pnmtops rasttopnm ppmtopgm perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages netpbm, perl, time)" >&2; exit 1; }
done

# The small picture as the peers read it: the dump converted by rfconv to Sun raster, then to PGM.
"$bin/rfconv" -fs "$small" "$work/small.sun" 2>/dev/null
rasttopnm "$work/small.sun" 2>/dev/null | ppmtopgm >"$work/small.pgm"
cp "$small" "$work/small.ras"

# The large picture, as a raster file and as the PGM file of the same grey levels: rows of random runs of
# the four levels, 97 different rows in a fixed order.
perl -e '
  my ($w, $h, $ras, $pgm) = (8000, 8000, @ARGV);
  srand(7);
  my $stride = int(($w * 2 + 15) / 16) * 2;
  my @grey = (255, 170, 85, 0);
  my (@rows, @greys);
  for my $k (0 .. 96) {
    my @px;
    while (@px < $w) { my $v = int(rand(4)); push @px, ($v) x (1 + int(rand(12))); }
    $#px = $w - 1;
    my $bits = join("", map { sprintf("%02b", $_) } @px);
    push @rows, pack("B*", $bits . "0" x ($stride * 8 - length $bits));
    push @greys, pack("C*", map { $grey[$_] } @px);
  }
  open(my $r, ">:raw", $ras) or die; open(my $g, ">:raw", $pgm) or die;
  print $r pack("N n n n n N", 0x610A5926, 0, $w, $h, 2, $stride * $h);
  print $g "P5\n$w $h\n255\n";
  for my $y (0 .. $h - 1) { my $k = ($y * 31 + int($y / 97)) % 97; print $r $rows[$k]; print $g $greys[$k]; }' \
  "$work/large.ras" "$work/large.pgm"

ours() {  # medium, raster file: the printer bytes on standard output
  "$bin/rfprint" "-p$1" "$2" 2>/dev/null
}
peer() {  # medium, PGM file: the printer bytes on standard output
  case $1 in
    HPLaserJetII) pgmtopbm "$2" 2>/dev/null | pbmtolj 2>/dev/null ;;
    Postscript_75dpi) pnmtops "$2" 2>/dev/null ;;
    EpsonFX85_120dpi) pgmtopbm "$2" 2>/dev/null | pbmtoepson 2>/dev/null ;;
  esac
}
peer_name() {
  case $1 in
    HPLaserJetII) echo "pgmtopbm | pbmtolj" ;;
    Postscript_75dpi) echo "pnmtops" ;;
    EpsonFX85_120dpi) echo "pgmtopbm | pbmtoepson" ;;
  esac
}

# Seconds of one run of a batch of n runs, from the shell's clock.
seconds_of() {  # n, command...
  local n=$1
  shift
  local start=$EPOCHREALTIME
  for ((k = 0; k < n; k++)); do "$@" >/dev/null || true; done
  local end=$EPOCHREALTIME
  echo "$start $end $n" | awk '{ printf "%.7f\n", ($2 - $1) / $3 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() {  # KiB, the last line of what time writes
  local out
  out=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null) || true
  echo "${out##*$'\n'}"
}
# The memory of a run that prints nothing (no raster file): what the program takes before the image.
base_kb=$(peak "$bin/rfprint" -pHPLaserJetII /dev/null)

printf '%-30s %9s %9s  %-22s %9s %9s %7s\n' "rfprint" "ms" "peak KiB" "peer" "ms" "peak KiB" "ratio"
verdicts=()
for size in small large; do
  case $size in
    small) label="720 x 350" goal=0.5 n=$batch pixels=$((720 * 350)) ;;
    large) label="8000 x 8000" goal=0.25 n=1 pixels=$((8000 * 8000)) ;;
  esac
  for medium in HPLaserJetII Postscript_75dpi EpsonFX85_120dpi; do
    # Both must print: one that fails at once would look fast.
    ours "$medium" "$work/$size.ras" >"$work/ours.out" && [ -s "$work/ours.out" ] ||
      { echo "bench: rfprint -p$medium failed" >&2; exit 1; }
    peer "$medium" "$work/$size.pgm" >"$work/peer.out" && [ -s "$work/peer.out" ] ||
      { echo "bench: $(peer_name "$medium") failed" >&2; exit 1; }
    rm -f "$work/times"
    for ((i = 0; i < runs; i++)); do
      a=$(seconds_of "$n" ours "$medium" "$work/$size.ras")
      b=$(seconds_of "$n" peer "$medium" "$work/$size.pgm")
      echo "$a $b" >>"$work/times"
    done
    a=$(awk '{ print $1 }' "$work/times" | median)
    b=$(awk '{ print $2 }' "$work/times" | median)
    ratio=$(awk '{ print $1 / $2 }' "$work/times" | median)
    a_kb=$(peak "$bin/rfprint" "-p$medium" "$work/$size.ras")
    case $medium in
      Postscript_75dpi) b_kb=$(peak pnmtops "$work/$size.pgm") ;;
      *) b_kb=$(peak sh -c "pgmtopbm '$work/$size.pgm' | $(peer_name "$medium" | awk '{ print $3 }')") ;;
    esac
    printf '%-30s %9.2f %9d  %-22s %9.2f %9d %7.3f\n' "-p$medium $label" \
      "$(awk -v s="$a" 'BEGIN { print s * 1000 }')" "$a_kb" "$(peer_name "$medium")" \
      "$(awk -v s="$b" 'BEGIN { print s * 1000 }')" "$b_kb" "$ratio"
    memory=""
    if [ "$size" = large ]; then
      memory=$(awk -v kb="$a_kb" -v base="$base_kb" -v px="$pixels" \
        'BEGIN { printf "; memory beyond start-up %.3f bytes per pixel", (kb - base) * 1024 / px }')
    fi
    verdicts+=("$(awk -v r="$ratio" -v g="$goal" -v m="-p$medium $label" \
      'BEGIN { printf "%-30s ratio %.3f (goal: %.2f or less)%s", m, r, g, r <= g ? "" : "  ABOVE THE GOAL" }')$memory")
  done
done
echo
printf '%s\n' "${verdicts[@]}"
echo "(the image itself takes 0.25 bytes per pixel at depth 2; a run that loads no image: $base_kb KiB)"

#!/usr/bin/env bash
# rfconv against netpbm on the same conversions (PNG against pnmtopng, which must take at least twice as
# long). The peers read the same picture as a PGM file made
# beforehand: the 720 x 350 depth-2 example; the example enlarged 4 x 4 (2880 x 1400), which rfconv reads
# both as the example with -s4:4 and as a raster file of that size; and the example tiled to 8000 x 8000
# and 16000 x 16000 (the raster files and PGM files are made here, not stored). Each row runs rfconv and
# its peer in turn, RUNS times each, and takes the median of the times ours / peer's, pair by pair; the row
# shows the median times, that ratio and its goal. The runs are started by a small timer built here
# (bench/lib/pair.cpp) with posix_spawn, so that neither time holds the cost of copying the timer's own
# process, which on this kind of machine is about as long as a whole conversion of the small picture. For pictures of
# more than 20 million pixels (three pairs each, the peers taking seconds) it also shows rfconv's peak
# memory (/usr/bin/time -f %M) beyond its peak in the same conversion of a 1-pixel file, per pixel of the
# picture, against its goal: 0.25 bytes per pixel, 0.55 with -r. (On smaller pictures the memory of the
# program itself, which varies by some hundred kilobytes from run to run, would hide it.)
# Usage: bench/rfconv.sh [bin-dir]    (RUNS=n to change the number of runs; SIZES="2880x1400 ..." to
# change the tiled pictures)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-15}
sizes=${SIZES:-8000x8000 16000x16000}
example=examples/timing-720x350-d2.ras
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in pamtogif ppmtopcx pnmtorast pnmtopng pngtopnm pnmdepth rasttopnm ppmtopgm pnmtile pamflip perl /usr/bin/time "${CXX:-c++}"; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages netpbm, perl, time, g++)" >&2; exit 1; }
done
rfconv=$bin/rfconv

# The inputs: a raster file and the same picture as a PGM file, for each picture.
to_pgm() { "$rfconv" -fs "$@" /dev/stdout 2>/dev/null | rasttopnm 2>/dev/null | ppmtopgm; }
cp "$example" "$work/small.ras"
to_pgm "$work/small.ras" >"$work/small.pgm"
cp "$example" "$work/scaled.ras"
to_pgm -s4:4 "$work/small.ras" >"$work/scaled.pgm"
"$rfconv" -fc -s4:4 "$example" "$work/2880x1400.ras" 2>/dev/null
cp "$work/scaled.pgm" "$work/2880x1400.pgm"
for size in $sizes; do
  w=${size%x*} h=${size#*x}
  # The example's rows (720 pixels, whole bytes) repeated across and down, as pnmtile repeats the PGM.
  perl -e '
    my ($file, $w, $h) = @ARGV;
    open my $f, "<:raw", $file or die; local $/; my $d = <$f>;
    my ($magic, $sw, $sh, $depth) = unpack("N x2 n n n", $d);
    my $sst = int(($sw * $depth + 15) / 16) * 2, $st = int(($w * $depth + 15) / 16) * 2;
    my $used = $sw * $depth / 8;
    binmode STDOUT;
    print pack("N n n n n N", $magic, 0, $w, $h, $depth, $h * $st);
    my @rows = map { substr(substr($d, 16 + $_ * $sst, $used) x (int($st / $used) + 1), 0, $st) } 0 .. $sh - 1;
    print $rows[$_ % $sh] for 0 .. $h - 1;' "$example" "$w" "$h" >"$work/$size.ras"
  pnmtile "$w" "$h" "$work/small.pgm" >"$work/$size.pgm"
done
perl -e 'print pack("N n n n n N C2", 0x610A5926, 0, 1, 1, 2, 2, 0, 0)' >"$work/one.ras"
sync  # the large files written out now, not during the first rows

# PNG: rfconv's and pnmtopng's files hold the same picture, the peers' input.
"$rfconv" -fn -s4:4 "$example" "$work/scaled.png" 2>/dev/null
pnmtopng "$work/scaled.pgm" >"$work/peer.png" 2>/dev/null
for f in scaled peer; do pngtopnm "$work/$f.png" 2>/dev/null | pnmdepth 255 | ppmtopgm >"$work/$f.png.pgm"; done
cmp -s "$work/scaled.png.pgm" "$work/scaled.pgm" && cmp -s "$work/peer.png.pgm" "$work/scaled.pgm" ||
  { echo "bench: rfconv's PNG and pnmtopng's do not hold the same picture" >&2; exit 1; }

# The timer (bench/lib/pair.cpp): medians of n pairs of runs, A and B in turn, "A-seconds B-seconds A/B".
"${CXX:-c++}" -O2 -std=c++20 -o "$work/pair" bench/lib/pair.cpp
pair() { "$work/pair" "$@"; }

# Peak resident kilobytes of one run.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

printf '%-12s %-10s %10s  %-28s %10s %7s %6s %10s\n' picture options "ours (ms)" peer "peer (ms)" ratio goal "bytes/px"
failed=0
row() {  # picture, rfconv options, goal, peer name, peer command (with IN for the PGM file)
  local picture=$1 options=$2 goal=$3 name=$4 peer=${5//IN/$work/$1.pgm}
  local result ours theirs ratio memory="" verdict="" n=$runs
  # The largest pictures take the peers seconds a run: three pairs.
  [[ $picture == *x* ]] && ((${picture%x*} * ${picture#*x} > 20000000)) && n=3
  result=$(pair "$n" "$rfconv $options $work/$picture.ras /dev/null" "$peer")
  read -r ours theirs ratio <<<"$result"
  awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' || { verdict=" over the goal"; failed=1; }
  if [[ $n -eq 3 ]]; then
    local kb base_kb pixels limit
    kb=$(peak_kb "$rfconv" $options "$work/$picture.ras" /dev/null)
    base_kb=$(peak_kb "$rfconv" $options "$work/one.ras" /dev/null)
    pixels=$((${picture%x*} * ${picture#*x}))
    limit=$([[ $options == *-r* ]] && echo 0.55 || echo 0.25)
    memory=$(awk -v k="$kb" -v b="$base_kb" -v p="$pixels" 'BEGIN { printf "%.2f", (k - b) * 1024 / p }')
    awk -v m="$memory" -v l="$limit" 'BEGIN { exit !(m <= l) }' || { verdict+=" memory over $limit"; failed=1; }
  fi
  printf '%-12s %-10s %10.2f  %-28s %10.2f %7.3f %6s %10s%s\n' "$picture" "$options" \
    "$(awk -v t="$ours" 'BEGIN { print t * 1000 }')" "$name" "$(awk -v t="$theirs" 'BEGIN { print t * 1000 }')" \
    "$ratio" "$goal" "$memory" "$verdict"
}

row small -fs 0.25 "pnmtorast -standard" "pnmtorast -standard IN"
row small -fg 0.25 pamtogif "pamtogif IN"
row small -fp 0.25 ppmtopcx "ppmtopcx IN"
row scaled "-fs -s4:4" 0.05 "pnmtorast -standard" "pnmtorast -standard IN"
row scaled "-fp -s4:4" 0.05 ppmtopcx "ppmtopcx IN"
row scaled "-r -fs -s4:4" 0.05 "pamflip -cw | pnmtorast" "pamflip -cw IN | pnmtorast -standard"
row scaled "-fg -s4:4" 0.12 pamtogif "pamtogif IN"
row small -fn 0.5 pnmtopng "pnmtopng IN"
row scaled "-fn -s4:4" 0.5 pnmtopng "pnmtopng IN"
for size in 2880x1400 $sizes; do
  row "$size" -fs 0.05 "pnmtorast -standard" "pnmtorast -standard IN"
  row "$size" -fp 0.05 ppmtopcx "ppmtopcx IN"
  row "$size" "-r -fs" 0.05 "pamflip -cw | pnmtorast" "pamflip -cw IN | pnmtorast -standard"
  row "$size" -fg 0.12 pamtogif "pamtogif IN"
  row "$size" -fn 0.5 pnmtopng "pnmtopng IN"
done

echo
if [ "$failed" -eq 0 ]; then echo "rfconv: every ratio and every peak memory at or under its goal"; else
  echo "rfconv: some rows over their goal (marked)"; fi

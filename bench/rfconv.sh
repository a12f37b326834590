#!/usr/bin/env bash
# rfconv against netpbm and ImageMagick on the same conversion: the 720 x 350 depth-2 example enlarged
# 4 x 4 (2880 x 1400 pixels, four colours) to GIF, PCX and Sun raster. The peers convert the same picture
# from a PPM file made beforehand. Each conversion runs RUNS times; the table shows the time of one run and
# how many times longer each peer takes than rfconv.
# Usage: bench/rfconv.sh [bin-dir]    (RUNS=n to change the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${RUNS:-20}
input=examples/timing-720x350-d2.ras
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in pamtogif ppmtopcx pnmtorast rasttopnm ppmtoppm convert; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian packages netpbm, imagemagick)" >&2; exit 1; }
done

# The peers' input: the same enlarged picture as a PPM file.
"$bin/rfconv" -fs -s4:4 "$input" "$work/big.sun" 2>/dev/null
rasttopnm "$work/big.sun" 2>/dev/null | ppmtoppm >"$work/big.ppm" 2>/dev/null

# Seconds for one run of a command, from RUNS runs.
time_of() {
  local start end
  start=$(date +%s.%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s.%N)
  echo "$start $end $runs" | awk '{ printf "%.5f", ($2 - $1) / $3 }'
}

printf '%-7s %12s  %-22s %12s %8s\n' format "rfconv (ms)" peer "peer (ms)" ratio
worst=""
row() {  # format, rfconv seconds, peer name, command...
  local fmt=$1 ours=$2 name=$3
  shift 3
  # A peer that fails at once would look fast: it must write an image first.
  "$@" >"$work/peer.out" 2>/dev/null && [ -s "$work/peer.out" ] || { echo "bench: $name failed" >&2; exit 1; }
  local theirs
  theirs=$(time_of "$@")
  local ratio
  ratio=$(echo "$theirs $ours" | awk '{ printf "%.1f", $1 / $2 }')
  printf '%-7s %12.1f  %-22s %12.1f %7sx\n' "$fmt" "$(echo "$ours" | awk '{ print $1 * 1000 }')" "$name" \
    "$(echo "$theirs" | awk '{ print $1 * 1000 }')" "$ratio"
  echo "$fmt $ratio" >>"$work/ratios"
}

gif=$(time_of "$bin/rfconv" -fg -s4:4 "$input" "$work/out.gif")
row GIF "$gif" pamtogif pamtogif "$work/big.ppm"
row GIF "$gif" "convert (ImageMagick)" convert "$work/big.ppm" gif:-
pcx=$(time_of "$bin/rfconv" -fp -s4:4 "$input" "$work/out.pcx")
row PCX "$pcx" ppmtopcx ppmtopcx "$work/big.ppm"
row PCX "$pcx" "convert (ImageMagick)" convert "$work/big.ppm" pcx:-
sun=$(time_of "$bin/rfconv" -fs -s4:4 "$input" "$work/out.sun")
row Sun "$sun" pnmtorast pnmtorast "$work/big.ppm"
row Sun "$sun" "convert (ImageMagick)" convert "$work/big.ppm" sun:-

echo
awk '{ if (!($1 in min) || $2 < min[$1]) min[$1] = $2 }
     END { for (f in min) printf "%s: %.1f times as fast as the fastest peer%s\n", f, min[f],
                                 (min[f] >= 2 ? "" : " (goal: 2)") }' "$work/ratios" | sort

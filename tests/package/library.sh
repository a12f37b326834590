# shellcheck shell=bash disable=SC2154 # build, src and work are the sourcing test's
# Sourced by the tests here once $build, $src and $work are set and fail() is defined: the example programs
# on the library built against an installed tree, as a programmer builds them, and their outputs checked
# against what the build's programs write for the same files.
#
#   build_with_pkg_config EXAMPLES OUT   every EXAMPLES/*.cpp compiled on its own with
#                                        `pkg-config --cflags --libs kvfile` (PKG_CONFIG_PATH and
#                                        PKG_CONFIG_SYSROOT_DIR as the caller set them) into OUT/
#   build_with_cmake EXAMPLES OUT PREFIX the CMake project EXAMPLES/CMakeLists.txt (find_package(kvfile))
#                                        configured with CMAKE_PREFIX_PATH=PREFIX and built in OUT/; the
#                                        kvfile package it found must be the one under PREFIX
#   check_examples BIN                   the examples of BIN/ run on the files of examples/

# The project's warnings, as errors: the examples and the headers are clean under them.
kv_warnings=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Werror)

build_with_pkg_config() {
  local examples=$1 out=$2 flags
  mkdir -p "$out"
  flags=$(pkg-config --cflags --libs kvfile) || fail "pkg-config knows no kvfile"
  for source in "$examples"/*.cpp; do
    # shellcheck disable=SC2086 # the flags are words
    c++ -std=c++20 "${kv_warnings[@]}" "$source" $flags -o "$out/$(basename "$source" .cpp)" \
      >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; fail "$(basename "$source") does not build with pkg-config"; }
  done
}

build_with_cmake() {
  local examples=$1 out=$2 prefix=$3
  if ! cmake -S "$examples" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "-DCMAKE_CXX_FLAGS=${kv_warnings[*]}" >"$work/cmake.log" 2>&1 ||
    ! cmake --build "$out" -j 4 >>"$work/cmake.log" 2>&1; then
    cat "$work/cmake.log" >&2
    fail "the examples' CMake project does not build against $prefix"
  fi
  local found
  found=$(sed -n 's/^kvfile_DIR:PATH=//p' "$out/CMakeCache.txt")
  [[ $found == "$prefix"/* ]] || fail "find_package(kvfile) found $found, not the package under $prefix"
}

# The columns of a CSV table (its lines ending in CR LF or LF) named, in that order, divided by commas.
csv_columns() {
  local file=$1
  shift
  local IFS=,
  awk -F, -v want="$*" 'BEGIN { n = split(want, w, ",") }
    { sub(/\r$/, "") }
    NR == 1 { for (i = 1; i <= NF; i++) at[$i] = i; for (k = 1; k <= n; k++) if (!(w[k] in at)) exit 1 }
    { line = ""; for (k = 1; k <= n; k++) line = line (k > 1 ? "," : "") $(at[w[k]]); print line }' "$file"
}

check_examples() {
  local bin=$1 out=$work/check
  local examples=$src/examples
  rm -rf "$out"
  mkdir -p "$out"
  for program in decoder_example pod_samples fields raster_to_png; do
    [[ -x $bin/$program ]] || fail "$bin/$program was not built"
  done

  # pod_samples: the pod's channels of mfconv's table of samples, of the kind the pod holds (pod 4 of both
  # files timing samples, pod 1 of kv6045.mf state samples); decoder_example the same samples of pod 4,
  # the highest channel first.
  local channels
  for row in "kv6045-capture.mf 4 t 48" "kv6045.mf 4 t 48" "kv6045.mf 1 s 0"; do
    read -r file pod kind first <<<"$row"
    "$build/bin/mfconv" -q -fc "-k$kind" "$examples/$file" "$out/table.csv" 2>/dev/null ||
      fail "mfconv -fc -k$kind $file failed"
    channels=$(for ((c = first; c < first + 16; c++)); do printf 'ch%d ' "$c"; done)
    # shellcheck disable=SC2086 # the channels are words
    csv_columns "$out/table.csv" sample $channels >"$out/expected.csv" || fail "mfconv's table of $file lacks pod $pod"
    "$bin/pod_samples" "$examples/$file" "$pod" >"$out/pod.csv" 2>"$out/pod.err" ||
      { cat "$out/pod.err" >&2; fail "pod_samples $file $pod failed"; }
    [[ $(wc -l <"$out/pod.csv") -gt 1 ]] || fail "pod_samples $file $pod printed no samples"
    diff "$out/expected.csv" "$out/pod.csv" >&2 || fail "pod_samples $file $pod: not the samples of mfconv -fc"
  done
  "$build/bin/mfconv" -q -fc -kt "$examples/kv6045-capture.mf" "$out/table.csv" 2>/dev/null
  # shellcheck disable=SC2046 # the channels are words
  csv_columns "$out/table.csv" sample $(for ((c = 63; c >= 48; c--)); do printf 'ch%d ' "$c"; done) |
    tail -n +2 | awk -F, '{ printf "%s ", $1; for (i = 2; i <= NF; i++) printf "%s", $i; print "" }' \
      >"$out/expected.txt"
  "$bin/decoder_example" "$examples/kv6045-capture.mf" >"$out/decoded.txt" || fail "decoder_example failed"
  diff "$out/expected.txt" "$out/decoded.txt" >&2 || fail "decoder_example: not the timing samples of pod 4"

  # fields: every field of those names that the listing shows, at its offset, with the listing's
  # interpretation, and the values in their types.
  local names=(version_number hw_configuration production_time date_time connection "#_state_entries")
  "$build/bin/mfprint" -p "$examples/kv6045.mf" >"$out/listing.txt" 2>/dev/null
  "$bin/fields" "$examples/kv6045.mf" "${names[@]}" >"$out/fields.txt" || fail "fields failed"
  local name_lines
  name_lines=$(printf '%s\n' "${names[@]}")
  awk -v names="$name_lines" 'BEGIN { n = split(names, w, "\n"); for (k = 1; k <= n; k++) want[w[k]] = 1 }
    ($2 in want) { interp = ""; at = index($0, "--> "); if (at > 0) interp = substr($0, at + 4)
                   sub(/ +$/, "", interp); print $1 "\t" $2 "\t" interp }' "$out/listing.txt" >"$out/listed.txt"
  cut -f 1,2,4 "$out/fields.txt" >"$out/printed.txt"
  [[ $(wc -l <"$out/listed.txt") -ge 10 ]] || fail "the listing shows too few of the fields: $(cat "$out/listed.txt")"
  diff "$out/listed.txt" "$out/printed.txt" >&2 || fail "fields: not the listing's fields and interpretations"
  grep -qxP '000004\tversion_number\t4\t4' "$out/fields.txt" || fail "fields: version_number"
  grep -qxP '000016\tproduction_time\t1993-03-12T14:30:00\tMarch 12, 1993 14:30:00' "$out/fields.txt" ||
    fail "fields: production_time is not its date"
  if "$bin/fields" "$out/listing.txt" version_number >/dev/null 2>"$out/fields.err"; then
    fail "fields takes a listing for a measurement file"
  fi
  [[ -s $out/fields.err ]] || fail "fields says nothing of a file that is no measurement file"

  # raster_to_png: the PNG of rfconv -fn, byte for byte, and its pixels those of rfconv's GIF.
  for dump in small-40x24-d2 timing-640x350-d1 timing-720x350-d2; do
    "$bin/raster_to_png" "$examples/$dump.ras" "$out/$dump.png" 2>"$out/png.err" ||
      { cat "$out/png.err" >&2; fail "raster_to_png $dump.ras failed"; }
    "$build/bin/rfconv" -q -fn "$examples/$dump.ras" "$out/$dump-rfconv.png" 2>/dev/null
    cmp -s "$out/$dump.png" "$out/$dump-rfconv.png" || fail "raster_to_png $dump.ras: not rfconv's PNG"
    "$build/bin/rfconv" -q -fg "$examples/$dump.ras" "$out/$dump.gif" 2>/dev/null
    pngtopnm "$out/$dump.png" 2>/dev/null | ppmtoppm >"$out/png.ppm" 2>/dev/null
    giftopnm "$out/$dump.gif" 2>/dev/null | ppmtoppm >"$out/gif.ppm" 2>/dev/null
    if [[ ! -s $out/png.ppm ]] || ! cmp -s "$out/png.ppm" "$out/gif.ppm"; then
      fail "raster_to_png $dump.ras: its pixels are not those of rfconv's GIF"
    fi
  done
  if "$bin/raster_to_png" "$examples/kv6045.mf" "$out/no.png" 2>"$out/png.err"; then
    fail "raster_to_png converts a measurement file"
  fi
  [[ -s $out/png.err ]] || fail "raster_to_png says nothing of a file that is no raster file"
}

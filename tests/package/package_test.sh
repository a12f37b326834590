#!/usr/bin/env bash
# The Debian package as make package builds it (cpack over this build, into a temporary folder): its
# files and control fields, the programs unpacked from it at work on the examples, and lintian's verdict
# (no error and no warning; its notes are shown here).
# Usage: package_test.sh build-dir source-dir
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
fail() { echo "package_test: $*" >&2; exit 1; }
source "$src/tests/package/scratch.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/kvfile_*.deb)  # the programs' package (python3-kvfile beside it has a test of its own)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

# The control fields: the project's name and version, the libraries' packages worked out, libpng (loaded
# by rfconv for PNG output, which the linker does not see) named beside them, SDL2 (only for the screen
# display, loaded when it is used) recommended.
field() { dpkg-deb -f "$deb" "$1"; }
name=$(field Package)
version=$(field Version)
[[ $name == kvfile ]] || fail "Package: $name"
[[ $(basename "$deb") == "${name}_${version}_$(dpkg --print-architecture).deb" ]] || fail "file name $deb"
[[ $(field Depends) == *"libc6 (>= "* ]] || fail "Depends has no libc6: $(field Depends)"
[[ $(field Depends) == *libpng16-16* ]] || fail "Depends has no libpng16-16 (rfconv's PNG): $(field Depends)"
[[ $(field Depends) != *zlib1g* ]] || fail "Depends has zlib1g, which no program links: $(field Depends)"
[[ $(field Recommends) != *libpng* ]] || fail "libpng is recommended, not depended on: $(field Recommends)"
[[ $(field Recommends) == *libsdl2-2.0-0* ]] || fail "Recommends has no libsdl2-2.0-0: $(field Recommends)"
[[ -n $(field Description) && -n $(field Section) ]] || fail "control fields"
[[ $(field Maintainer) == *"<"*@*">" && $(field Maintainer) != *example.* ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Homepage) == https://* ]] || fail "Homepage: $(field Homepage)"

# The files, all root's: the programs (the build's programs with a manual page, no test program), their
# manual pages, the documents.
dpkg-deb -c "$deb" >"$work/contents"
programs=$(cd "$build/bin" && for p in *; do if [[ -f $src/docs/$p.1 ]]; then echo "$p"; fi; done)
listed() { grep -q " \./$1\$" "$work/contents" || fail "$1 is not in the package"; }
for p in $programs; do
  listed "usr/bin/$p"
  listed "usr/share/man/man1/$p.1.gz"
done
for f in copyright changelog.gz README.md LICENSE examples/kv6045.mf; do listed "usr/share/doc/$name/$f"; done
in_bin=$(sed -n 's|.* \./usr/bin/\(.\+\)$|\1|p' "$work/contents" | sort)
[[ $in_bin == "$(echo "$programs" | sort)" ]] || fail "usr/bin holds $in_bin"
owners=$(awk '{ print $2 }' "$work/contents" | sort -u)
[[ $owners == root/root ]] || fail "files owned by $owners"

# The unpacked programs at work, against the golden listing and the programs of the build.
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
examples=$work/root/usr/share/doc/$name/examples
changelog=$(gzip -dc "$work/root/usr/share/doc/$name/changelog.gz" | head -1)
[[ $changelog == "$name ($version) "* ]] || fail "the changelog's last entry is not $version: $changelog"
for p in $programs; do
  [[ $("$bin/$p" --version | tail -1) == "$p "*" (package $name $version)" ]] ||
    fail "$p --version: $("$bin/$p" --version)"
done
"$bin/mfprint" -p "$examples/kv6045.mf" >"$work/kv6045.lst" 2>/dev/null
cmp -s "$work/kv6045.lst" "$src/tests/measurement/golden/kv6045.lst" || fail "mfprint lists kv6045.mf otherwise"

dump=$examples/timing-640x350-d2.ras
"$bin/rfconv" -fg "$dump" "$work/dump.gif" 2>/dev/null
"$build/bin/rfconv" -fg "$dump" "$work/built.gif" 2>/dev/null
cmp -s "$work/dump.gif" "$work/built.gif" || fail "the packaged rfconv writes another GIF than the build's"
giftopnm "$work/dump.gif" 2>/dev/null | ppmtoppm >"$work/gif.ppm" 2>/dev/null || fail "giftopnm cannot read the GIF"
[[ $(head -c 15 "$work/gif.ppm" | tr '\n' ' ') == "P6 640 350 255 " ]] || fail "the GIF is not 640 x 350"
"$bin/rfconv" -fn "$dump" "$work/dump.png" 2>/dev/null
pngtopnm "$work/dump.png" 2>/dev/null | ppmtoppm >"$work/png.ppm" 2>/dev/null
cmp -s "$work/gif.ppm" "$work/png.ppm" || fail "rfconv's PNG does not hold the GIF's picture"

"$bin/rfprint" -pHPLaserJetII "$dump" "$work/dump.prn" 2>/dev/null
"$build/bin/rfprint" -pHPLaserJetII "$dump" "$work/built.prn" 2>/dev/null
cmp -s "$work/dump.prn" "$work/built.prn" || fail "the packaged rfprint prints otherwise than the build's"
[[ $(head -c 12 "$work/dump.prn") == $'\eE\e*p277x75Y' ]] ||
  fail "the printer bytes do not start with the LaserJet's reset and position"

# lintian: errors and warnings fail the package; its notes are listed here (and in
# the README).
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
}
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "package_test: $(basename "$deb") holds $(echo $programs), they work unpacked, lintian reports no error or warning"

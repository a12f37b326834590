#!/usr/bin/env bash
# The Debian packages as make package builds them (cpack over this build, into a temporary folder): the
# programs' package kvfile and the library's libkvfile-dev. Their files and control fields, no file in
# both; the programs unpacked at work on the examples; the example programs built on the unpacked library
# with pkg-config and with CMake, and checked; and lintian's verdict on each (no error and no warning;
# its notes are shown here).
# Usage: package_test.sh build-dir source-dir
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
fail() { echo "package_test: $*" >&2; exit 1; }
source "$src/tests/package/scratch.sh"
source "$src/tests/package/library.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
# The programs' package and the library's; python3-kvfile beside them (when the module is built) has a test
# of its own.
debs=$(cd "$work/out" && for d in *.deb; do echo "${d%%_*}"; done | sort | tr '\n' ' ')
[[ $debs == "kvfile libkvfile-dev " || $debs == "kvfile libkvfile-dev python3-kvfile " ]] ||
  fail "cpack made other packages than kvfile, libkvfile-dev (and python3-kvfile): $debs"
deb=$(ls "$work"/out/kvfile_*.deb)
dev=$(ls "$work"/out/libkvfile-dev_*.deb)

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

# The library's package: the same version, section libdevel, from the source kvfile; it depends on no
# run-time library (its archive's users link what they need), only on the C library's development files,
# and suggests the libraries that the PNG writer and the screen display load.
dev_field() { dpkg-deb -f "$dev" "$1"; }
[[ $(dev_field Package) == libkvfile-dev ]] || fail "Package: $(dev_field Package)"
[[ $(dev_field Version) == "$version" ]] || fail "libkvfile-dev is at $(dev_field Version), kvfile at $version"
[[ $(basename "$dev") == "libkvfile-dev_${version}_$(dpkg --print-architecture).deb" ]] || fail "file name $dev"
[[ $(dev_field Section) == libdevel ]] || fail "libkvfile-dev's Section: $(dev_field Section)"
[[ $(dev_field Source) == "$name" ]] || fail "libkvfile-dev's Source: $(dev_field Source)"
[[ $(dev_field Depends) == libc6-dev ]] || fail "libkvfile-dev's Depends: $(dev_field Depends)"
[[ $(dev_field Suggests) == *libpng16-16* ]] || fail "libkvfile-dev's Suggests: $(dev_field Suggests)"
[[ $(dev_field Description | head -1) == *library* && $(dev_field Description | head -1) != "$(field Description | head -1)" ]] ||
  fail "libkvfile-dev's Description: $(dev_field Description | head -1)"
[[ $(dev_field Maintainer) == "$(field Maintainer)" && $(dev_field Homepage) == "$(field Homepage)" ]] ||
  fail "libkvfile-dev's Maintainer or Homepage differ from kvfile's"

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
if grep -E ' \./usr/(include|lib)/| \./usr/share/doc/kvfile/examples/.*\.cpp$' "$work/contents" >&2; then
  fail "kvfile holds the library's files"
fi

# The library's files: the headers of kvfile/ in its layout, the archive, kvfile.pc and the CMake package
# in the multiarch folder, the documents in its own folder; no program.
dpkg-deb -c "$dev" >"$work/dev-contents"
dev_files() { awk '$1 !~ /^d/ { print $NF }' "$1" | sed 's|^\./||' | sort; }
dev_files "$work/dev-contents" >"$work/dev-files"
(cd "$src" && find kvfile -name '*.h' | sed 's|^|usr/include/|' | sort) >"$work/tree-headers"
diff "$work/tree-headers" <(grep '^usr/include/' "$work/dev-files") >&2 || fail "libkvfile-dev's headers"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in lib/$multiarch/libkvfile.a lib/$multiarch/pkgconfig/kvfile.pc lib/$multiarch/cmake/kvfile/kvfileConfig.cmake \
  lib/$multiarch/cmake/kvfile/kvfileConfigVersion.cmake lib/$multiarch/cmake/kvfile/kvfileTargets.cmake \
  share/doc/libkvfile-dev/copyright share/doc/libkvfile-dev/changelog.gz share/doc/libkvfile-dev/library.md \
  share/doc/libkvfile-dev/examples/CMakeLists.txt share/doc/libkvfile-dev/examples/decoder_example.cpp; do
  grep -qx "usr/$f" "$work/dev-files" || fail "usr/$f is not in libkvfile-dev"
done
if grep '^usr/bin/' "$work/dev-files" >&2; then fail "libkvfile-dev holds programs"; fi
[[ $(awk '{ print $2 }' "$work/dev-contents" | sort -u) == root/root ]] || fail "libkvfile-dev's files are not root's"
# The packages install together: no file in two of them.
for package in "$work"/out/*.deb; do dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }'; done | sort | uniq -d \
  >"$work/shared-files"
[[ ! -s $work/shared-files ]] || fail "files in two packages: $(cat "$work/shared-files")"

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

# The library unpacked beside the programs, as installing both packages puts it: kvfile.pc names /usr,
# which the sysroot moves; CMake finds the package under the unpacked /usr.
dpkg-deb -x "$dev" "$work/root"
dev_doc=$work/root/usr/share/doc/libkvfile-dev
[[ $(gzip -dc "$dev_doc/changelog.gz" | head -1) == "$name ($version) "* ]] || fail "libkvfile-dev's changelog"
cmp -s "$dev_doc/copyright" "$work/root/usr/share/doc/$name/copyright" || fail "libkvfile-dev's copyright differs"
grep -qx 'prefix=/usr' "$work/root/usr/lib/$multiarch/pkgconfig/kvfile.pc" || fail "kvfile.pc does not name /usr"
export PKG_CONFIG_PATH=$work/root/usr/lib/$multiarch/pkgconfig PKG_CONFIG_SYSROOT_DIR=$work/root
[[ $(pkg-config --modversion kvfile) == "$version" ]] || fail "kvfile.pc's version: $(pkg-config --modversion kvfile)"
build_with_pkg_config "$dev_doc/examples" "$work/with-pkg-config"
check_examples "$work/with-pkg-config"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
build_with_cmake "$dev_doc/examples" "$work/with-cmake" "$work/root/usr"
check_examples "$work/with-cmake"

# lintian: errors and warnings fail a package; its notes are listed here (and in the README).
for package in "$deb" "$dev"; do
  lintian --display-info --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian reports errors or warnings on $(basename "$package")"
  }
  grep -v 'running with root privileges' "$work/lintian.log" || true
done
echo "package_test: $(basename "$deb") holds $(echo $programs), they work unpacked;" \
  "$(basename "$dev") holds the library, the examples build on it; lintian reports no error or warning"

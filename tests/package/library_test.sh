#!/usr/bin/env bash
# The library as a programmer has it after make install (scripts/install over this build, building
# nothing): under DESTDIR with PREFIX /usr, and under a PREFIX of its own. Installed: every header of
# kvfile/ in the tree's layout and nothing else, each compiling on its own against the installed tree;
# libkvfile.a; kvfile.pc at the project's version; the CMake package. The example programs, as installed
# in share/doc/libkvfile-dev/examples, built with pkg-config (PKG_CONFIG_PATH, PKG_CONFIG_SYSROOT_DIR)
# and with their CMake project (find_package(kvfile) through CMAKE_PREFIX_PATH), print what the
# programs print for the same files; a CMake project asking for the next major version finds none.
# Usage: library_test.sh build-dir source-dir
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
fail() { echo "library_test: $*" >&2; exit 1; }
source "$src/tests/package/scratch.sh"
source "$src/tests/package/library.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"

# DESTDIR and PREFIX /usr, as a package is made.
"$src/scripts/install" "$build" "$work/dest" /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install failed"; }
usr=$work/dest/usr
pc=$(find "$usr/lib" -name kvfile.pc)
[[ $pc == "$usr"/lib/*pkgconfig/kvfile.pc && $(echo "$pc" | wc -l) -eq 1 ]] ||
  fail "kvfile.pc is not in one pkgconfig folder of lib/: $pc"
libdir=$(dirname "$(dirname "$pc")")
[[ -f $libdir/libkvfile.a ]] || fail "libkvfile.a is not beside pkgconfig/ in ${libdir#"$usr"/}"
for f in kvfileConfig.cmake kvfileConfigVersion.cmake kvfileTargets.cmake; do
  [[ -f $libdir/cmake/kvfile/$f ]] || fail "${libdir#"$usr"/}/cmake/kvfile/$f is not installed"
done
for f in library.md copyright changelog.gz examples/CMakeLists.txt examples/decoder_example.cpp; do
  [[ -f $usr/share/doc/libkvfile-dev/$f ]] || fail "share/doc/libkvfile-dev/$f is not installed"
done

# The headers: those of kvfile/, in its layout, and no other (the programs' and the tests' stay behind).
(cd "$src" && find kvfile -name '*.h' | sort) >"$work/tree-headers"
(cd "$usr/include" && find . -type f | sed 's|^\./||' | sort) >"$work/installed-headers"
diff "$work/tree-headers" "$work/installed-headers" >&2 || fail "include/ does not hold the library's headers"
grep -q '^kvfile/measurement/decoder.h$' "$work/installed-headers" || fail "no kvfile/measurement/decoder.h"

# pkg-config of the staged tree: its files as the sysroot shows them, the project's version.
export PKG_CONFIG_PATH=$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$work/dest
[[ $(pkg-config --modversion kvfile) == "$version" ]] || fail "kvfile.pc: version $(pkg-config --modversion kvfile)"
[[ $(pkg-config --cflags kvfile) == "-I$usr/include"* ]] || fail "pkg-config --cflags: $(pkg-config --cflags kvfile)"
[[ $(pkg-config --libs kvfile) == "-L$libdir -lkvfile"* ]] || fail "pkg-config --libs: $(pkg-config --libs kvfile)"

# Each header on its own, with only the installed tree to find the others in (and the standard library).
mkdir "$work/alone"
while read -r header; do
  printf '#include "%s"\n' "$header" >"$work/alone/${header//\//_}.cpp"
done <"$work/installed-headers"
cflags=$(pkg-config --cflags kvfile)
# shellcheck disable=SC2086 # the flags are words
(cd "$work/alone" && printf '%s\n' ./*.cpp | xargs -P 4 -n 1 c++ -std=c++20 "${kv_warnings[@]}" $cflags -fsyntax-only) ||
  fail "a header does not compile on its own against the installed tree (above)"

build_with_pkg_config "$usr/share/doc/libkvfile-dev/examples" "$work/with-pkg-config"
check_examples "$work/with-pkg-config"

# A PREFIX of its own, without DESTDIR: kvfile.pc names it; CMake finds the package through it.
"$src/scripts/install" "$build" "" "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install PREFIX=... failed"; }
unset PKG_CONFIG_SYSROOT_DIR
export PKG_CONFIG_PATH=${libdir/#$usr/$work/prefix}/pkgconfig
[[ $(pkg-config --cflags kvfile) == "-I$work/prefix/include"* ]] ||
  fail "kvfile.pc under PREFIX: --cflags $(pkg-config --cflags kvfile)"
build_with_cmake "$work/prefix/share/doc/libkvfile-dev/examples" "$work/with-cmake" "$work/prefix"
check_examples "$work/with-cmake"

# The package's version: 1.x is found by find_package(kvfile 1.0), and a project that wants 2 finds none.
mkdir -p "$work/next"
next=$((${version%%.*} + 1))
printf 'cmake_minimum_required(VERSION 3.16)\nproject(next LANGUAGES CXX)\nfind_package(kvfile %s REQUIRED)\n' \
  "$next" >"$work/next/CMakeLists.txt"
if cmake -S "$work/next" -B "$work/next/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/next.log" 2>&1; then
  fail "find_package(kvfile $next) accepts version $version"
fi
grep -q "$version" "$work/next.log" || { cat "$work/next.log" >&2; fail "find_package(kvfile $next) does not say why"; }

"$src/scripts/uninstall" "$build" "$work/prefix" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "make uninstall failed"; }
[[ ! -e $work/prefix ]] || fail "left after uninstall: $(find "$work/prefix" | head)"
echo "library_test: headers, libkvfile.a, kvfile.pc and the CMake package installed; the examples built both ways and checked"

#!/usr/bin/env bash
# make install of the module under /usr/local (into the python3.X/dist-packages that Debian's python3 looks
# at there), imported from there and removed by make uninstall; then the Debian package python3-kvfile as
# make package builds it (cpack over this build, its component
# python alone, into a temporary folder): its files and control fields, the module unpacked from it at
# work beside the build's programs, and lintian's verdict (no error and no warning).
# Usage: package_test.sh build-dir source-dir python3
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
python=$3
fail() { echo "python package_test: $*" >&2; exit 1; }
source "$src/tests/package/scratch.sh"

version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
"$src/scripts/install" "$build" "$work/dest" /usr/local >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install failed"; }
local_site=$work/dest/usr/local/lib/python$version/dist-packages
[[ -f $local_site/kvfile/__init__.py && -f $local_site/kvfile/py.typed ]] || fail "not installed in $local_site"
PYTHONPATH=$local_site PYTHONDONTWRITEBYTECODE=1 "$python" -c 'import kvfile, sys; assert kvfile.__file__.startswith(sys.argv[1])' \
  "$local_site" || fail "the installed module does not import"
"$src/scripts/uninstall" "$build" "$work/dest/usr/local" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "make uninstall failed"; }
[[ ! -e $work/dest ]] || fail "left after uninstall: $(find "$work/dest")"

cpack -G DEB -D CPACK_COMPONENTS_ALL=python --config "$build/CPackConfig.cmake" -B "$work/out" \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == python3-kvfile ]] || fail "Package: $(field Package)"
[[ $(basename "$deb") == "python3-kvfile_$(field Version)_$(dpkg --print-architecture).deb" ]] || fail "file name $deb"
[[ $(field Section) == python ]] || fail "Section: $(field Section)"
depends=$(field Depends)
for need in "python3 (>= 3." "python3 (<< 3." python3-numpy libpng16-16 "libc6 (>= " libstdc++6; do
  [[ $depends == *"$need"* ]] || fail "Depends has no $need: $depends"
done

# The files: the package kvfile (its module, stubs and marker) in Debian's place for Python 3, no bytecode,
# the documents; all root's.
dpkg-deb -c "$deb" >"$work/contents"
site=usr/lib/python3/dist-packages/kvfile
for f in __init__.py _measurement.py _raster.py _programs.py _native.pyi py.typed; do
  grep -q " \./$site/$f\$" "$work/contents" || fail "$site/$f is not in the package"
done
grep -q " \./$site/_native\.cpython-[0-9]*-.*\.so\$" "$work/contents" || fail "no native module in $site"
for f in copyright changelog.gz; do
  grep -q " \./usr/share/doc/python3-kvfile/$f\$" "$work/contents" || fail "usr/share/doc/python3-kvfile/$f"
done
if grep -E '__pycache__|\.pyc$' "$work/contents" >&2; then fail "bytecode in the package"; fi
[[ $(awk '{ print $2 }' "$work/contents" | sort -u) == root/root ]] || fail "files not all root's"

# The unpacked module at work: its summary of an example is the build's mfconv's.
dpkg-deb -x "$deb" "$work/root"
PYTHONPATH=$work/root/$(dirname "$site") PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, kvfile
assert kvfile.__file__.startswith(sys.argv[1]), kvfile.__file__
m = kvfile.read_measurement(sys.argv[2])
sys.stdout.write(m.summary())' "$work/root" "$src/examples/kv6045-capture.mf" >"$work/summary.txt" ||
  fail "the unpacked module does not import or read"
"$build/bin/mfconv" -q -fi "$src/examples/kv6045-capture.mf" >"$work/expected.txt"
cmp -s "$work/summary.txt" "$work/expected.txt" || fail "the unpacked module summarises otherwise than mfconv"

lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
}
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "python package_test: $(basename "$deb") imports unpacked and summarises as mfconv, lintian reports no error or warning"

#!/usr/bin/env bash
# make install as a user runs it (its commands: scripts/install and scripts/uninstall, over this build
# without building it again): the build installed under a temporary DESTDIR with PREFIX /usr, the
# installed mfprint lists an example as the golden listing says, every installed manual page renders
# without a complaint, the installed README names the installed programs and pages, --version names the
# program's and the package's versions, and uninstall leaves nothing behind, not even the folders the
# install made.
# Usage: install_test.sh build-dir source-dir
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
fail() { echo "install_test: $*" >&2; exit 1; }
source "$src/tests/package/scratch.sh"

"$src/scripts/install" "$build" "$work/dest" /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install failed"; }
usr=$work/dest/usr
doc=$usr/share/doc/kvfile

# The programs: what the build made that has a manual page (the test programs have none).
programs=$(cd "$build/bin" && for p in *; do if [[ -f $src/docs/$p.1 ]]; then echo "$p"; fi; done)
[[ -n $programs ]] || fail "no programs in $build/bin"
for p in $programs; do
  [[ -x $usr/bin/$p ]] || fail "bin/$p is not installed"
  [[ -f $usr/share/man/man1/$p.1.gz ]] || fail "share/man/man1/$p.1.gz is not installed"
  "$usr/bin/$p" --version | grep -qx "$p [0-9.]* (package kvfile [0-9.]*)" ||
    fail "$p --version does not say which version is the program's and which the package's"
done
for f in README.md LICENSE copyright changelog.gz mfconv-json.schema.json examples/kv6045.mf examples/timing-640x350-d2.ras; do
  [[ -f $doc/$f ]] || fail "share/doc/kvfile/$f is not installed"
done
grep -q "Copyright (c) 2026 the KV6040/KV6045 file utilities authors" "$doc/LICENSE" || fail "LICENSE"
# The installed README speaks of the installed programs and pages, not of the source tree's paths.
if grep -n 'build/\|docs/\|make check\|<!--' "$doc/README.md" >&2; then fail "README.md names the source tree"; fi
grep -q '^    \$ mfprint examples/kv6045.mf$' "$doc/README.md" || fail "README.md: no mfprint example"
grep -q '`man mfconv`' "$doc/README.md" || fail "README.md names no manual page"
# Neither the tests nor the benchmarks are installed.
extra=$(cd "$usr/bin" && ls | grep -vxF "$programs" || true)
[[ -z $extra ]] || fail "more than the programs in bin/: $extra"

"$usr/bin/mfprint" -p "$doc/examples/kv6045.mf" >"$work/kv6045.lst" 2>/dev/null
cmp -s "$work/kv6045.lst" "$src/tests/measurement/golden/kv6045.lst" || fail "the installed mfprint lists otherwise"

for page in "$usr"/share/man/man1/*.1.gz; do
  # Compressed as Debian does: the highest level, no name or time stamp in the gzip header.
  [[ $(gzip -dc "$page" | gzip -9n | cmp - "$page" && echo same) == same ]] || fail "$page: not gzip -9n"
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" ||
    fail "man -l $page failed"
  [[ ! -s $work/page.err ]] || { cat "$work/page.err" >&2; fail "man -l $page complains"; }
  grep -q "^NAME" "$work/page.txt" || fail "man -l $page shows no NAME section"
done

"$src/scripts/uninstall" "$build" "$work/dest/usr" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "make uninstall failed"; }
[[ ! -e $work/dest ]] || fail "left after uninstall: $(find "$work/dest")"
echo "install_test: installed, used and removed" $programs

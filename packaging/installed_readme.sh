#!/bin/sh
# The README that is installed beside the programs, made from the source tree's: the blocks between
# "<!-- source tree only -->" and "<!-- end of source tree only -->" (building, testing, installing) go,
# the lines "<!-- installed: ... -->" become text, the programs are named without build/bin/ and the
# manual pages as `man <program>`.
# Usage: installed_readme.sh README.md output
set -eu
sed -e '/^<!-- source tree only -->$/,/^<!-- end of source tree only -->$/d' \
    -e 's/^<!-- installed: \(.*\) -->$/\1/' \
    -e 's|build/bin/||g' \
    -e 's|`man -l docs/\([a-z]*\)\.1`|`man \1`|g' "$1" >"$2"

#!/usr/bin/env bash
# The Windows programs under wine beside the Linux build's programs (make check-windows): every example and
# random inputs (windows_inputs) through a table of command lines, each run by both builds in a folder of
# its own with the same files, and every exit status, every byte of standard output, of the messages and of
# every output file compared; PNG files by their decoded pixels (pngtopnm), as the Windows build has its
# own encoder. Then what only Windows has: binary pipes, backslash names, a drive letter, a UTF-8 name, the
# input as the output under a Windows name, wildcards, the console, the screen medium. The programs run
# from the unpacked zip file, whose listing and DLLs are checked first.
# Usage: tests/windows/check.sh <build> [jobs]   (after make windows and the Linux build with windows_inputs)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$(cd "$1" && pwd)
jobs=${2:-4}
linux_bin=$build/bin
work=$build/windows-test
wine=/usr/lib/wine/wine64
programs=(mfprint mfconv rfconv rfprint)

# Wine without a display, quiet, in a prefix of the build's own; started once (wineboot), its server kept
# for the run and ended with it.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
rm -rf "$work"
mkdir -p "$work"/{cases,linux,windows}
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -k 2>/dev/null || true  # one left by an earlier run of this prefix
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}
check() {  # check <what> <command...>: one test, passed when the command succeeds
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

# --- The zip file: its listing, and programs that need no DLL beyond Windows' own.
zip_file=$(ls "$build"/kvfile-*-win64.zip)
name=$(basename "$zip_file" .zip)
unzip -q "$zip_file" -d "$work/zip"
win_bin=$work/zip/$name
listing=$(unzip -Z1 "$zip_file" | sort)
for f in mfprint.exe mfconv.exe rfconv.exe rfprint.exe mfprint.txt mfconv.txt rfconv.txt rfprint.txt README.txt \
  LICENSE.txt examples/kv6045.mf examples/timing-640x480-d2.ras examples/README; do
  check "the zip file holds $name/$f" grep -qx "$name/$f" <<<"$listing"
done
readme_is_text() { grep -q $'\r$' "$win_bin/README.txt" && grep -q 'rfconv\.txt' "$win_bin/README.txt"; }
check "README.txt has CR LF line ends and names the manual pages as text files" readme_is_text
check "the manual page rfconv.txt is text" grep -q $'^SYNOPSIS\r$' "$win_bin/rfconv.txt"
dlls=$(x86_64-w64-mingw32-objdump -p "$win_bin"/*.exe | sed -n 's/^\s*DLL Name: //p' | sort -uf)
windows_dlls_only() { ! grep -qviE '^(KERNEL32|msvcrt|SHELL32|USER32|ADVAPI32|GDI32)\.dll$' <<<"$dlls"; }
check "only Windows' own DLLs ($(echo $dlls))" windows_dlls_only

# --- The inputs, the same in both folders.
for side in linux windows; do
  mkdir -p "$work/$side"/{in,out,res}
  cp "$src"/examples/*.mf "$src"/examples/*.ras "$work/$side/in/"
  "$build/bin/windows_inputs" "$work/$side/in" 24 5
done

# A case: the command lines of both sides, NUL-separated: the standard input ("-": none), the program,
# its arguments. Flags: sep (the Windows messages compared with their backslashes as slashes), files
# (outputs and status compared, not the messages), pipe (standard output read 1 byte and closed), own (not
# compared: checked after the run on its own terms), drive (as sep, and Z: taken away).
n=0
id=
o=
new_case() {
  n=$((n + 1))
  id=$(printf 'c%04d' "$n")
  o=out/$id
  mkdir -p "$work/linux/$o" "$work/windows/$o"
  : >"$work/cases/$id.flags"
}
flags() { echo "$*" >"$work/cases/$id.flags"; }
both() {  # both <stdin> <program> <args...>
  new_case
  printf '%s\0' "$@" >"$work/cases/$id.linux"
  cp "$work/cases/$id.linux" "$work/cases/$id.windows"
}
each() {  # each <stdin> <program> <linux args...> :: <windows args...>, for the case new_case made
  local stdin=$1 program=$2 side=linux
  shift 2
  : >"$work/cases/$id.linux"
  printf '%s\0' "$stdin" "$program" >"$work/cases/$id.linux"
  printf '%s\0' "$stdin" "$program" >"$work/cases/$id.windows"
  for a in "$@"; do
    if [[ $a == :: ]]; then side=windows; else printf '%s\0' "$a" >>"$work/cases/$id.$side"; fi
  done
}

cd "$work/linux"
mfs=(in/*.mf)
rasters=(in/*.ras)
examples_mf=()
examples_ras=()
for f in "$src"/examples/*.mf; do examples_mf+=("in/$(basename "$f")"); done
for f in "$src"/examples/*.ras; do examples_ras+=("in/$(basename "$f")"); done
media=$("$linux_bin/rfprint" --help | sed -n '/could be :/,$p' | sed 's/.*: //; s/^ *//' | grep -v '^Screen$' | grep .)

# Every program's help, version and bad command lines.
for p in "${programs[@]}"; do
  both - "$p" --help
  both - "$p" --version
  both - "$p" -z
  both - "$p" a b c
  both - "$p" in/no-such-file
  both - "$p" in
done
both - rfprint
both - rfprint -pNoSuchPrinter
# Outputs that cannot be made: in a folder that is not there, or a folder itself.
both - mfprint in/kv6045.mf no-such-folder/k.txt
both - mfconv in/kv6045.mf in
both - rfconv in/small-40x24-d2.ras no-such-folder/s.gif
both - rfprint -pHPPaintJet in/small-40x24-d2.ras in
both - rfconv -fc -dsame/in/no/such in/small-40x24-d2.ras

# The examples through every format and option; the random inputs through fewer.
for f in "${examples_mf[@]}"; do
  b=$(basename "$f" .mf)
  both - mfprint "$f"
  both - mfprint -p "$f"
  both - mfprint -phs "$f"
  both - mfprint -pnr "$f"
  both "$f" mfprint -p
  new_case && each - mfprint -p "$f" "$o/$b.txt" :: -p "$f" "$o/$b.txt"
  for format in -fv -fj -fc -fi -fd; do both - mfconv "$format" "$f"; done
  both "$f" mfconv -fj
  new_case && each - mfconv -fs "$f" "$o/$b.sr" :: -fs "$f" "$o/$b.sr"
  both - mfconv -mr "$f"
  both - mfconv -mb -l "$f"
  both - mfconv -ks -fc "$f"
  both - mfconv -kg "$f"
  both - mfconv -t10ns -fc "$f"
  both - mfconv -t3us -mb -l -fv "$f"
  new_case && each - mfconv "$f" "$o/$b.JSON" :: "$f" "$o/$b.JSON"
  new_case && each - mfconv "$f" "$o/$b.Csv" :: "$f" "$o/$b.Csv"
done
for f in "${mfs[@]}"; do
  case " ${examples_mf[*]} " in *" $f "*) continue ;; esac
  both - mfprint -p "$f"
  both - mfconv -fj "$f"
  both - mfconv -fv -mb -l "$f"
  both - mfconv -fc -t2ms "$f"
  both - mfconv -fi "$f"
  both - mfconv -fd "$f"
  new_case && each - mfconv -fs "$f" "$o/x.sr" :: -fs "$f" "$o/x.sr"
done
for f in "${examples_ras[@]}"; do
  b=$(basename "$f" .ras)
  for format in -fg -fc -fp -fs -fn; do both - rfconv "$format" "$f"; done
  both "$f" rfconv
  both - rfconv -fn -r -s2:3 -b2:1 "$f"
  both - rfconv -fn -i -p0=5 -c5=10:20:30 "$f"
  both - rfconv -fs -s3 -p3=200 -c200=1:2:3 "$f"
  both - rfconv -fg -r -b1 -s2 -i "$f"
  both - rfconv -fp -p1=9 -p2=12 -b3:2 "$f"
  for ext in GIF pcx im1 PNG sun ras; do
    new_case && each - rfconv "$f" "$o/$b.$ext" :: "$f" "$o/$b.$ext"
  done
  for m in $media; do both - rfprint "-p$m" "$f"; done
  new_case && each - rfprint -pHPLaserJetII "$f" "$o/$b.prn" :: -pHPLaserJetII "$f" "$o/$b.prn"
done
for f in "${rasters[@]}"; do
  case " ${examples_ras[*]} " in *" $f "*) continue ;; esac
  for format in -fg -fc -fp -fs -fn; do both - rfconv "$format" "$f"; done
  both - rfconv -fn -r -s3:2 -b1:1 "$f"
  both - rfprint -pPostscript_75dpi "$f"
  both - rfprint -pEpsonFX85_144dpi "$f"
  both - rfprint -pHPPaintJet "$f"
done

# The largest sides and periods, whose sizes and times pass 32 bits.
for format in -fn -fs -fp -fg -fc; do
  both - rfconv "$format" -s9 -b9 limits/wide-32767x2-d2.ras
  both - rfconv "$format" -r -s2:1 limits/tall-3x32767-d1.ras
done
both - rfconv -fp -s2 limits/wide-32767x2-d2.ras
both - rfconv -fn -s9:9 -b9 limits/claims-32767x32767-d2.ras
for m in Postscript_75dpi HPLaserJetII EpsonFX85_120dpi; do
  both - rfprint "-p$m" limits/wide-32767x2-d2.ras
  both - rfprint "-p$m" limits/tall-3x32767-d1.ras
done
both - rfprint -pPostscript_75dpi limits/claims-32767x32767-d2.ras
both - mfconv -fc -t1000000000000s in/kv6045-capture.mf
both - mfconv -fv -mb -t999999999999ns in/kv6045-capture.mf
new_case && each - mfconv -fs -t1000000000000us in/kv6045-capture.mf "$o/c.sr" :: -fs -t1000000000000us \
  in/kv6045-capture.mf "$o/c.sr"

# Many inputs into a folder (-d): the Windows program is given the wildcard itself, as cmd.exe gives it;
# its output names join the folder with a backslash.
new_case && each - mfprint "-d$o" -p "${mfs[@]}" :: "-d$o" -p 'in/*.mf' && flags sep
new_case && each - mfconv -fj "-d$o" "${mfs[@]}" :: -fj "-d$o" 'in/*.mf' && flags sep
new_case && each - rfconv -fn "-d$o" "${rasters[@]}" :: -fn "-d$o" 'in/*.ras' && flags sep
new_case && each - rfconv -fc -r "-d$o" "${examples_ras[@]}" :: -fc -r "-d$o" in/small-40x24-d2.ras 'in\timing-*.ras' &&
  flags sep
new_case && each - rfprint -q "-d$o" -pPostscript_150dpi in/*-d?.ras :: -q "-d$o" -pPostscript_150dpi 'in/*-d?.ras' &&
  flags sep
both - mfprint 'in/*.none'

# Binary pipes: a raster with 0x1A, CR and LF bytes through standard input, its GIF (with 0x1A and LF in its
# header: 26 x 10 pixels) and raster file to standard output, a measurement file and a session file through
# pipes.
both in/binary-26x10.ras rfconv
binary_gif=$id
both in/binary-26x10.ras rfconv -fc
binary_raster=$id
both in/kv6045.mf mfconv -fs
both in/kv6045-capture.mf mfprint -p
# A closed pipe: the program's own write error and status.
both - rfconv -fc -s9 in/timing-720x350-d2.ras && flags pipe
both - mfprint -p in/kv6045.mf && flags pipe

# Backslashes, and a folder with a dot: the format comes from the last part of the name alone.
new_case && each - rfconv in/binary-26x10.ras "$o/b.gif" :: 'in\binary-26x10.ras' "${o//\//\\}\\b.gif" && flags sep
# (The JSON names its input: that name stays as on Linux.)
new_case && each - mfconv in/kv6045.mf "$o/k.JSON" :: in/kv6045.mf "${o//\//\\}\\k.JSON" && flags sep
new_case && mkdir -p "$work"/{linux,windows}/"$o/d.json" &&
  each - mfconv in/kv6045.mf "$o/d.json/plain" :: in/kv6045.mf "${o//\//\\}\\d.json\\plain" && flags sep
new_case && each - mfprint -p "-d$o" in/kv6045-v2.mf :: -p "-d${o//\//\\}" 'in\kv6045-v2.mf' && flags sep

# A drive letter: Z: is wine's root of the Linux file system.
new_case
each - rfconv -fp "-d$work/linux/$o" in/small-40x24-d2.ras in/timing-640x350-d1.ras :: \
  -fp "-dZ:${work//\//\\}\\windows\\${o//\//\\}" in/small-40x24-d2.ras in/timing-640x350-d1.ras
flags files
new_case && each - rfconv in/small-40x24-d2.ras "$work/linux/$o/OUT.GIF" :: \
  in/small-40x24-d2.ras "Z:${work//\//\\}\\windows\\${o//\//\\}\\OUT.GIF" && flags files

# A full disk: Linux's /dev/full, which wine shows as Z:\dev\full. (The messages compared with Z: left out.)
new_case && each - rfconv in/timing-640x480-d2.ras /dev/full :: in/timing-640x480-d2.ras 'Z:\dev\full' && flags drive
new_case && each - mfprint -p in/kv6045.mf /dev/full :: -p in/kv6045.mf 'Z:\dev\full' && flags drive
new_case && each - mfconv -fj in/kv6045.mf /dev/full :: -fj in/kv6045.mf 'Z:\dev\full' && flags drive
new_case && each - rfprint -pHPPaintJet in/small-40x24-d2.ras /dev/full :: -pHPPaintJet in/small-40x24-d2.ras \
  'Z:\dev\full' && flags drive

# A read that fails: Linux's /proc/self/mem at its start (Z:\proc\self\mem): each program's own read error.
for p in "mfprint -p" "mfconv -fj" rfconv "rfprint -pHPPaintJet"; do
  read -r -a command <<<"$p"
  new_case && each - "${command[@]}" /proc/self/mem :: "${command[@]:1}" 'Z:\proc\self\mem' && flags drive
done

# UTF-8 names, on the command line and on disk.
utf8_mf='in8/Messung-äöü-€-😀.mf'
utf8_ras='in8/Bild-ß-дамп.ras'
for side in linux windows; do
  mkdir -p "$work/$side/in8"
  cp "$work/$side/in/kv6045.mf" "$work/$side/$utf8_mf"
  cp "$work/$side/in/small-40x24-d2.ras" "$work/$side/$utf8_ras"
done
new_case && each - mfprint -p "$utf8_mf" "$o/Liste-ß.txt" :: -p "$utf8_mf" "$o/Liste-ß.txt"
utf8_listing=$id
both - mfprint in8/no-such-ärger.mf
both - rfconv -fn "$utf8_ras"
new_case && each - rfconv "-d$o" "$utf8_ras" :: "-d$o" 'in8/Bild-*.ras' && flags sep
utf8_folder=$id

# The input as the output, under its own name, a hard link and a symbolic link; rfconv may write over
# its input, which it has read whole.
for side in linux windows; do
  mkdir -p "$work/$side/same"
  cp "$work/$side/in/kv6045.mf" "$work/$side/same/a.mf"
  cp "$work/$side/in/small-40x24-d2.ras" "$work/$side/same/r.ras"
  cp "$work/$side/in/timing-640x350-d2.ras" "$work/$side/same/turn.ras"
  ln "$work/$side/same/a.mf" "$work/$side/same/hard.mf"
  ln -s a.mf "$work/$side/same/soft.mf"
  ln "$work/$side/same/r.ras" "$work/$side/same/hard.ras"
done
both - mfprint same/a.mf same/a.mf
both - mfprint same/a.mf same/hard.mf
both - mfconv same/a.mf same/soft.mf
both - mfconv -fj same/a.mf same/hard.mf
both - rfprint -pHPThinkJet same/r.ras same/hard.ras
both - rfprint -pHPThinkJet same/r.ras same/r.ras
both - rfconv -fc -r same/turn.ras same/turn.ras
both - rfconv -fc -dsame same/r.ras && flags sep
# Windows' names in any letter case: these are the input there (not on Linux, where they are new files).
new_case && each - mfprint same/a.mf same/a.mf :: same/a.mf same/A.MF && flags own
case_mfprint=$id
new_case && each - mfconv same/a.mf same/hard.mf :: same/a.mf 'SAME\Hard.Mf' && flags own
case_mfconv=$id
new_case && each - rfprint -pHPThinkJet same/r.ras same/r.ras :: -pHPThinkJet same/r.ras same/R.RAS && flags own
case_rfprint=$id
new_case && each - rfconv -fc -dsame same/r.ras :: -fc -dSAME same/r.ras && flags own
case_batch=$id

# The screen medium: this build has no window.
both - rfprint -pScreen in/small-40x24-d2.ras && flags own
case_screen=$id

# --- Run every case on both sides, at most $jobs at once.
run_case() {  # run_case <side> <id>
  local side=$1 id=$2 f stdin program cmd
  cd "$work/$side"
  mapfile -d '' -t f <"$work/cases/$id.$side"
  stdin=${f[0]} program=${f[1]}
  [[ $stdin == - ]] && stdin=/dev/null
  if [[ $side == linux ]]; then
    cmd=(env "PATH=$linux_bin:$PATH" "$program")
  else
    cmd=("$wine" "$win_bin/$program.exe")
  fi
  if grep -qw pipe "$work/cases/$id.flags"; then
    set +e
    "${cmd[@]}" "${f[@]:2}" <"$stdin" 2>"res/$id.err" | head -c 1 >"res/$id.out"
    echo "${PIPESTATUS[0]}" >"res/$id.rc"
  else
    "${cmd[@]}" "${f[@]:2}" <"$stdin" >"res/$id.out" 2>"res/$id.err"
    echo $? >"res/$id.rc"
  fi
  return 0
}
export -f run_case
export work linux_bin win_bin wine
for ((i = 1; i <= n; i++)); do
  printf 'linux c%04d\nwindows c%04d\n' "$i" "$i"
done | xargs -P "$jobs" -L 1 bash -c 'set +e; run_case "$0" "$1"'

# --- Compare.
is_png() { [[ $(head -c 8 "$1" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]; }
same_bytes() {  # same_bytes <linux file> <windows file>: equal, PNG files in their decoded pixels
  if is_png "$1" && is_png "$2"; then
    pngtopnm "$1" >"$work/linux.pnm" 2>/dev/null && pngtopnm "$2" >"$work/windows.pnm" 2>/dev/null &&
      [[ -s $work/linux.pnm ]] && cmp -s "$work/linux.pnm" "$work/windows.pnm"
  else
    cmp -s "$1" "$2"
  fi
}
pngs=0
for ((i = 1; i <= n; i++)); do
  id=$(printf 'c%04d' "$i")
  fl=$(cat "$work/cases/$id.flags")
  [[ " $fl " == *" own "* ]] && continue
  l=$work/linux
  w=$work/windows
  what="$id: $(tr '\0' ' ' <"$work/cases/$id.windows")"
  problems=()
  cmp -s "$l/res/$id.rc" "$w/res/$id.rc" || problems+=("status $(cat "$l/res/$id.rc") on Linux, $(cat "$w/res/$id.rc") on Windows")
  same_bytes "$l/res/$id.out" "$w/res/$id.out" || problems+=("standard output")
  is_png "$w/res/$id.out" && pngs=$((pngs + 1))
  if [[ " $fl " != *" files "* ]]; then
    if [[ " $fl " == *" drive "* ]]; then
      cmp -s "$l/res/$id.err" <(tr '\\' '/' <"$w/res/$id.err" | sed 's|Z:/|/|g') || problems+=("messages")
    elif [[ " $fl " == *" sep "* ]]; then
      cmp -s "$l/res/$id.err" <(tr '\\' '/' <"$w/res/$id.err") || problems+=("messages")
    else
      cmp -s "$l/res/$id.err" "$w/res/$id.err" || problems+=("messages")
    fi
  fi
  if ! diff <(cd "$l/out/$id" && find . | sort) <(cd "$w/out/$id" && find . | sort) >/dev/null; then
    problems+=("the output files: $(cd "$l/out/$id" && find . -type f | tr '\n' ' ')/ $(cd "$w/out/$id" && find . -type f | tr '\n' ' ')")
  else
    while IFS= read -r -d '' file; do
      same_bytes "$l/out/$id/$file" "$w/out/$id/$file" || problems+=("$file")
      is_png "$w/out/$id/$file" && pngs=$((pngs + 1))
    done < <(cd "$l/out/$id" && find . -type f -print0)
  fi
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass
  else
    fail "$what: ${problems[*]}"
    if [[ " ${problems[*]} " == *messages* ]]; then
      diff <(cat -A "$l/res/$id.err") <(cat -A "$w/res/$id.err") | head -8 || true
    fi
  fi
done
compared=$passed

# The files under "same" after every case: each side's as it began but turn.ras, turned by both alike.
check "the files that were refused as outputs are as they were" \
  diff -r --no-dereference "$work/linux/same" "$work/windows/same"
check "the inputs are as they were" cmp -s "$work/windows/same/a.mf" "$src/examples/kv6045.mf"

# --- What only Windows has, each on its own terms.
w=$work/windows
hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' '; }
has_bytes() { [[ $(hex_of "$1") == *" $2 "* ]]; }  # has_bytes <file> "1a 0d 0a"
check "the input raster has 1a 0d 0a bytes" has_bytes "$w/in/binary-26x10.ras" "1a 0d 0a"
check "the GIF through standard output has 1a and 0a bytes" has_bytes "$w/res/$binary_gif.out" "1a 00 0a 00"
check "the raster file through standard output has the 1a 0d 0a bytes" has_bytes "$w/res/$binary_raster.out" "1a 0d 0a"
check "the UTF-8 output name is on disk" test -f "$w/out/$utf8_listing/Liste-ß.txt"
check "the UTF-8 input's output in the folder is named by it" test -f "$w/out/$utf8_folder/Bild-ß-дамп.gif"
status_and_line() { [[ $(cat "$w/res/$1.rc") == "$2" ]] && grep -qxF -- "$3" "$w/res/$1.err"; }
expect() {  # expect <case> <status> <message line>
  check "$1: status $2 and \"$3\" ($(tr '\0' ' ' <"$work/cases/$1.windows"))" status_and_line "$@"
}
expect "$case_mfprint" 1 "same/A.MF : Cannot create"
expect "$case_mfconv" 1 'SAME\Hard.Mf : Cannot create'
expect "$case_rfprint" 255 "same/R.RAS : cannot open"
expect "$case_batch" 1 'SAME\r.ras : Would replace an input'
expect "$case_screen" 1 "failed to set EGA videomode"
expect "$case_screen" 1 "This Windows build has no screen display: print the dump for a printer (-p<medium>), or convert it with rfconv"
only_the_inputs() { [[ $(cd "$w/same" && echo *) == "a.mf hard.mf hard.ras r.ras soft.mf turn.ras" ]]; }
check "no file appeared beside the refused inputs" only_the_inputs

# The console: a console's standard output takes no binary output, and a run over many inputs shows its
# progress line there. Wine gives the program a console on a pseudo-terminal (script); its console draws
# the lines anew, so the words are looked for, not the bytes.
cd "$w"
console() { script -qec "$*" /dev/null </dev/null | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\n'; }
text=$(console "$wine" "$win_bin/rfconv.exe" in/small-40x24-d2.ras "; echo status=\$?")
check "binary output is refused on the console" grep -qF "Binary output not written to a terminal" <<<"$text"
check "binary output refused on the console: status 1" grep -qF "status=1" <<<"$text"
text=$(console "$wine" "$win_bin/rfconv.exe" in/small-40x24-d2.ras ">out/console.gif" "; echo status=\$?")
env "PATH=$linux_bin:$PATH" rfconv in/small-40x24-d2.ras >"$work/console-linux.gif" 2>/dev/null
check "binary output to a file with the messages on the console: status 0" grep -qF "status=0" <<<"$text"
check "binary output to a file with the messages on the console: the GIF" \
  cmp -s out/console.gif "$work/console-linux.gif"
text=$(console "$wine" "$win_bin/rfconv.exe" -fc -dout/progress in/small-40x24-d2.ras in/timing-640x350-d1.ras)
check "the progress line on the console" grep -qF "[2/2] in/timing-640x350-d1.ras" <<<"$text"
check "the progress line's end on the console" grep -qF "2 inputs, 0 failed" <<<"$text"

# cmd.exe's own redirections: NUL is a device, not a console, and takes the binary output; a raster in
# from a file and the raster file out to one, byte for byte as on Linux.
win_dir="Z:${win_bin//\//\\}"
status=0
"$wine" cmd /c "$win_dir\\rfconv.exe -q in\\small-40x24-d2.ras > NUL" >"$work/nul.out" 2>&1 || status=$?
check "binary output to NUL: status 0" test "$status" -eq 0
check "binary output to NUL: no message" test ! -s "$work/nul.out"
"$wine" cmd /c "$win_dir\\rfconv.exe -q -fc < in\\binary-26x10.ras > out\\cmd.ras" 2>/dev/null || true
check "cmd.exe's redirections carry the bytes" cmp -s out/cmd.ras "$work/linux/res/$binary_raster.out"

echo "windows: $compared command lines compared with Linux ($pngs PNG files by their pixels)"
echo "windows: $passed passed, $failed failed"
[[ $failed -eq 0 ]]

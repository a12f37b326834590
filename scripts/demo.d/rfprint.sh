# rfprint: one example screen dump printed for a few printers, and the PostScript page rendered to PNG.
# Sourced by scripts/demo with $bin (the programs) and $out (where the outputs go).
mkdir -p "$out/rfprint"
rfprint_demo() {  # medium, input, output
  if ! "$bin/rfprint" "-p$1" "$2" "$3" 2>"$out/rfprint/messages.txt"; then
    cat "$out/rfprint/messages.txt" >&2
    return 1
  fi
  echo "rfprint -p$1 $2 $3"
}
rfprint_in=examples/timing-720x350-d2.ras
for rfprint_medium in HPLaserJetII:pcl EpsonFX85_120dpi:escp Talaris1200:tal Postscript_75dpi:ps \
                      Postscript_150dpi:ps; do
  rfprint_demo "${rfprint_medium%%:*}" "$rfprint_in" \
    "$out/rfprint/timing-720x350-${rfprint_medium%%:*}.${rfprint_medium#*:}"
done
if command -v gs >/dev/null 2>&1; then
  for rfprint_dpi in 75 150; do
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r100 \
      -sOutputFile="$out/rfprint/timing-720x350-Postscript_${rfprint_dpi}dpi.png" \
      "$out/rfprint/timing-720x350-Postscript_${rfprint_dpi}dpi.ps" &&
      echo "gs: $out/rfprint/timing-720x350-Postscript_${rfprint_dpi}dpi.png"
  done
else
  echo "  (gs not found: the PostScript pages are not rendered)"
fi
echo "  (printer files in $out/rfprint/; send one to a printer with: lp -o raw <file>)"

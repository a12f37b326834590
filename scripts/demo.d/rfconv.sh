# rfconv: one example screen dump converted to each of the five formats, and a turned, enlarged, framed one.
# Sourced by scripts/demo with $bin (the programs) and $out (where the outputs go).
mkdir -p "$out/rfconv"
rfconv_demo() {  # options..., input, output
  if ! "$bin/rfconv" "$@" 2>"$out/rfconv/messages.txt"; then
    cat "$out/rfconv/messages.txt" >&2
    return 1
  fi
  echo "rfconv $*"
}
rfconv_in=examples/timing-640x350-d2.ras
for rfconv_fmt in g:gif p:pcx s:sun n:png c:ras; do
  rfconv_demo "-f${rfconv_fmt%%:*}" "$rfconv_in" "$out/rfconv/timing-640x350.${rfconv_fmt#*:}"
done
rfconv_demo -r -s2:2 -b4:4 -c1=0:0:160 examples/timing-640x350-d1.ras "$out/rfconv/timing-mono-turned.gif"
echo "  (images in $out/rfconv/)"

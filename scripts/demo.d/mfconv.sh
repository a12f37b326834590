# mfconv: the capture example as a waveform (with its labels, 10 ns a sample) and as the bits sigrok reads,
# and the whole version-4 example as JSON.
# Sourced by scripts/demo with $bin (the programs) and $out (where the outputs go).
mkdir -p "$out/mfconv"
mfconv_demo() {  # options, input, output
  if ! "$bin/mfconv" "$@" 2>"$out/mfconv/messages.txt"; then
    cat "$out/mfconv/messages.txt" >&2
    return 1
  fi
  echo "mfconv $*"
}
mfconv_demo -l -t10ns examples/kv6045-capture.mf "$out/mfconv/capture.vcd"
mfconv_demo -t10ns examples/kv6045-capture.mf "$out/mfconv/capture-wires.vcd"
mfconv_demo -fj examples/kv6045.mf "$out/mfconv/kv6045.json"
echo "  (in $out/mfconv/: gtkwave $out/mfconv/capture.vcd, pulseview -I vcd -i $out/mfconv/capture-wires.vcd)"

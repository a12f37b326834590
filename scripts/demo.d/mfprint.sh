# mfprint: the header of each example measurement file, and one file listed whole (header, both
# measurements and the settings).
# Sourced by scripts/demo with $bin (the programs) and $out (where the outputs go).
mkdir -p "$out/mfprint"
mfprint_demo() {  # options, input, listing
  if ! "$bin/mfprint" "$@" 2>"$out/mfprint/messages.txt"; then
    cat "$out/mfprint/messages.txt" >&2
    return 1
  fi
  echo "mfprint $*"
}
for f in examples/*.mf; do
  mfprint_demo -ph "$f" "$out/mfprint/$(basename "$f" .mf)-header.txt"
done
mfprint_demo -p examples/kv6045.mf "$out/mfprint/kv6045-all.txt"
echo "  (listings in $out/mfprint/; kv6045-all.txt lists a whole file, every section)"

# shellcheck shell=bash
# Sourced by bench/mfprint.sh and bench/mfconv.sh: the version-3 measurement file both of them time, and
# the timing helpers they share. The caller has set -euo pipefail and is in the top of the tree.

# big_mf FILE: writes the file: the header, the new and the reference measurement (random samples), then
# the settings.
big_mf() {
  perl -e '
    srand(1);
    open(my $f, "<:raw", "examples/kv6045-v3.mf") or die "bench: examples/kv6045-v3.mf: $!\n";
    local $/;
    my $example = <$f>;
    my $analyzers = substr($example, 0xb1, 0x107 - 0xb1);  # the two analyzer acquisition blocks
    my $settings = substr($example, 0x1a5);
    sub measurement {
      my $m = pack("C N", 0x2d, 0x3e49e6f8);
      for my $pod (1 .. 6) {
        $m .= pack("C n n", $pod <= 3 ? 0 : 1, 0xffff, 0xffff);
        for my $kind (1 .. 3) {
          $m .= pack("n n*", 32000, map { int(rand(65536)) } 1 .. 32000);
        }
      }
      return $m . $analyzers;
    }
    my $new = measurement();
    my $ref = measurement();
    my $at_ref = 28 + length($new);
    my $at_settings = $at_ref + length($ref);
    print pack("C4 n n C2 N3 N n", 0x71, 0x76, 0x82, 0x41, 3, 0, 0x2d, 0x2d, 28, $at_ref, $at_settings,
               0x3c8981b8, 0), $new, $ref, $settings;' >"$1"
}

# Seconds of one run, from the shell's clock (no process of its own in the interval).
seconds_of() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }'
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak memory of one run in KiB.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# Sourced by the tests here once $build is set: the scratch folder $work, removed at the end, and the
# build's manifest of a real install kept as it was, since what a test installs must not take its place.
work=$(mktemp -d)
manifest=$build/install_manifest.txt
[[ ! -e $manifest ]] || cp -p "$manifest" "$work/manifest"
keep_manifest() {
  if [[ -e $work/manifest ]]; then mv "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap keep_manifest EXIT

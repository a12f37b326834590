# Sourced by the tests here once $build is set: the scratch folder $work, removed at the end, and the
# build's manifest and folder list of a real install kept as they were, since what a test installs must
# not take their place.
work=$(mktemp -d)
manifest=$build/install_manifest.txt
folders=$build/install_folders.txt
[[ ! -e $manifest ]] || cp -p "$manifest" "$work/manifest"
[[ ! -e $folders ]] || cp -p "$folders" "$work/folders"
keep_manifest() {
  if [[ -e $work/manifest ]]; then mv "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  if [[ -e $work/folders ]]; then mv "$work/folders" "$folders"; else rm -f "$folders"; fi
  rm -rf "$work"
}
trap keep_manifest EXIT

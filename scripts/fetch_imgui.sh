#!/usr/bin/env bash
# Unpacks Dear ImGui 1.86 from Debian's source package into $1 (default
# build/_deps/imgui). Debian's binary build uses 16-bit characters, which cannot
# hold the emoji of our labels, so we compile the library ourselves.
set -euo pipefail

dest=$(realpath -m "${1:-build/_deps/imgui}")
version=1.86+ds-1
orig_sha256=0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64

[[ -f "$dest/imgui.h" ]] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# deb-src entries derived from the machine's own apt sources.
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Origin: Debian' 'Target-Of: deb' |
  sort -u | while read -r uri release component; do
    echo "deb-src $uri $release $component"
  done >"$work/sources.list.d/oakbench-src.list"
if [[ ! -s "$work/sources.list.d/oakbench-src.list" ]]; then
  echo "fetch_imgui: no Debian apt source found to derive a deb-src entry from" >&2
  exit 1
fi

apt_opts=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$work/sources.list.d"
  -o Dir::State::Lists="$work/lists"
  -o Dir::Cache="$work/cache"
  -o APT::Sandbox::User=root
)
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq source --download-only "imgui=$version")

orig=$(ls "$work"/src/imgui_*.orig.tar.* | head -n 1)
echo "$orig_sha256  $orig" | sha256sum --check --quiet
(cd "$work/src" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)

mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$work/src/unpacked" "$dest"

#!/usr/bin/env bash
# Usage: scripts/board_toolchain.sh DIR
#
# Lays out, under DIR, a Rust tool chain that builds firmware for the board
# (riscv64imac-unknown-none-elf) without rustup or crates.io, for the tests
# only: Debian 12's rustc and cargo, unpacked from their .debs, with `core`,
# `compiler_builtins` and `alloc` built for the board from Debian's rust-src.
# Nothing is installed system-wide and nothing is put on anyone's PATH; a
# test puts DIR/bin first on the PATH of the child it starts.
#
#   DIR/bin/cargo, DIR/bin/rustc   wrappers around the unpacked programs
#   DIR/bin/rust-lld               the linker rustc asks for on this target
#   DIR/env                        the same settings as shell assignments
#
# Idempotent: a second run with the same package versions returns at once.
set -euo pipefail

dir=${1:?usage: board_toolchain.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
target=riscv64imac-unknown-none-elf

# Debian's rustc links to these without an rpath; cargo needs libgit2 and
# its libraries, which a desktop install seldom has.
packages=(rustc cargo rust-src libstd-rust-1.63 libstd-rust-dev librust-compiler-builtins-dev
  libgit2-1.5 libhttp-parser2.9 libmbedcrypto7 libmbedtls14 libmbedx509-1)

lld=/usr/lib/llvm-14/bin/lld
[[ -x "$lld" ]] || { echo "board_toolchain: $lld is missing (Debian package lld-14)" >&2; exit 1; }

# One apt-cache call for all of them: "name=version" lines, or a failure when
# any package has no candidate.
candidates() {
  apt-cache policy "${packages[@]}" 2>/dev/null | awk -v want=${#packages[@]} '
    /^[^ ]/ { name = $1; sub(/:$/, "", name) }
    /^  Candidate:/ { if ($2 != "(none)") { print name "=" $2; found++ } }
    END { exit found == want ? 0 : 1 }'
}

if ! pins=$(candidates); then
  # A fresh machine may have no package lists yet.
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq
    pins=$(candidates) || { echo "board_toolchain: apt knows no candidate for one of: ${packages[*]}" >&2; exit 1; }
  else
    echo "board_toolchain: apt knows no candidate for one of: ${packages[*]} (run apt-get update)" >&2
    exit 1
  fi
fi

# The key names the versions and this script, so a change to either rebuilds.
key=$(printf '%s\n' "$pins" "$(sha256sum "$0" | cut -d' ' -f1)")
if [[ -f "$dir/stamp" && "$(cat "$dir/stamp")" == "$key" && -x "$dir/bin/cargo" ]]; then
  exit 0
fi

echo "board_toolchain: building in $dir"
rm -rf "$dir/debs" "$dir/root" "$dir/bin" "$dir/env" "$dir/stamp"
mkdir -p "$dir/debs" "$dir/root" "$dir/bin"

# apt drops to its own user for downloads where it can; a folder that user
# cannot write only costs a warning, kept out of the test log.
(cd "$dir/debs" && apt-get download -q $pins >"$dir/download.log" 2>&1) || {
  cat "$dir/download.log" >&2
  exit 1
}
for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/root"; done

root=$dir/root
libs=$root/usr/lib/x86_64-linux-gnu
host_bin=$root/usr/lib/rustlib/x86_64-unknown-linux-gnu/bin
target_lib=$root/usr/lib/rustlib/$target/lib
src=$(echo "$root"/usr/src/rustc-*/library)
builtins=$(echo "$root"/usr/share/cargo/registry/compiler_builtins-*)
[[ -d "$src/core" && -d "$builtins/src" ]] || { echo "board_toolchain: rust-src or compiler_builtins missing" >&2; exit 1; }

# rustc finds rust-lld beside its host libraries before it looks on PATH.
mkdir -p "$host_bin" "$target_lib"
ln -sf "$lld" "$host_bin/rust-lld"
ln -sf "$lld" "$dir/bin/rust-lld"

# The target crates go into the unpacked rustc's own sysroot, so that
# neither --sysroot nor RUSTFLAGS is needed, and a project's own rustflags
# (.cargo/config.toml) stay in force.
build_crate() {
  local name=$1 edition=$2 lib=$3
  shift 3
  LD_LIBRARY_PATH=$libs RUSTC_BOOTSTRAP=1 "$root/usr/bin/rustc" --crate-name "$name" --crate-type rlib \
    --edition "$edition" --target "$target" -C opt-level=3 -C panic=abort -C debuginfo=0 \
    -C metadata="oakbench-$name" -Z force-unstable-if-unmarked --cap-lints allow \
    --out-dir "$target_lib" "$lib" "$@"
}
build_crate core 2021 "$src/core/src/lib.rs"
# build.rs of compiler_builtins turns on these features for a bare-metal target.
build_crate compiler_builtins 2015 "$builtins/src/lib.rs" \
  --cfg 'feature="compiler-builtins"' --cfg 'feature="unstable"' --cfg 'feature="mem"'
build_crate alloc 2021 "$src/alloc/src/lib.rs"

# A private CARGO_HOME keeps the user's cargo settings and registry out, and
# offline mode turns a dependency from crates.io into a quick, clear error.
mkdir -p "$dir/cargo-home"
cat >"$dir/env" <<EOF
LD_LIBRARY_PATH=$libs\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}
RUSTC=$dir/bin/rustc
CARGO_HOME=$dir/cargo-home
CARGO_NET_OFFLINE=true
EOF

cat >"$dir/bin/rustc" <<EOF
#!/bin/sh
export LD_LIBRARY_PATH="$libs\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}"
exec "$root/usr/bin/rustc" "\$@"
EOF
cat >"$dir/bin/cargo" <<EOF
#!/bin/sh
export LD_LIBRARY_PATH="$libs\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}"
export RUSTC="$dir/bin/rustc"
export CARGO_HOME="$dir/cargo-home"
export CARGO_NET_OFFLINE=true
unset RUSTUP_TOOLCHAIN RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER
exec "$root/usr/bin/cargo" "\$@"
EOF
chmod +x "$dir/bin/rustc" "$dir/bin/cargo"

# Worth nothing to the tests once the sysroot is built, and over a third of
# the unpacked size; the library sources stay for rustc's notes.
rm -rf "$dir/debs" "$root/usr/share/doc" "$root/usr/share/man" "$src/../src" "$src/../compiler"

echo "$key" >"$dir/stamp"
echo "board_toolchain: ready ($("$dir/bin/rustc" --version))"

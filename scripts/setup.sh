#!/usr/bin/env bash
# Installs what OAKBENCH needs to build, run and test. Idempotent: quick when
# everything is already present.
set -euo pipefail

debian_packages=(
  g++ cmake make ninja-build pkg-config dpkg-dev
  libglfw3-dev libgl-dev libfreetype-dev libfontconfig-dev
  libcurl4-openssl-dev nlohmann-json3-dev libonig-dev libasio-dev
  libtomlplusplus-dev rapidjson-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-noto-color-emoji fonts-wqy-microhei
  libx11-dev libxtst-dev libxdamage-dev xvfb xauth libgl1-mesa-dri netpbm xterm
  clang libclang-rt-14-dev
  clangd
  qemu-system-misc binutils-riscv64-linux-gnu lld-14
  socat
  binutils-riscv64-unknown-elf gdb-multiarch
)

# llvm brings clangd, the language server of C files; qemu runs the firmware
# in the emulator; riscv64-elf-binutils and riscv64-elf-gdb are Homebrew's
# names for the board's binutils and GDB (their programs are named
# riscv64-elf-*, not riscv64-unknown-elf-*).
brew_packages="cmake pkg-config glfw freetype fontconfig curl nlohmann-json rapidjson oniguruma asio tomlplusplus googletest google-benchmark socat llvm qemu riscv64-elf-binutils riscv64-elf-gdb"

case "$(uname -s)" in
  Darwin)
    echo "On macOS install the dependencies with Homebrew:"
    echo "  brew install $brew_packages"
    echo "and the Rust tool chain with rustup (cargo, rustfmt, cargo-generate;"
    echo "rust-analyzer with: rustup component add rust-analyzer)."
    exit 0
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: this script knows Debian 12 and macOS; install the equivalents of: ${debian_packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

#!/usr/bin/env bash
# The real program: a window named OAKBENCH that exits 0 when closed, and
# "Error: ..." with status 1 when there is no display.
OAKBENCH=$1
ARTIFACTS=$3
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$work/project/src"
echo 'fn main() {}' >"$work/project/src/main.rs"

# No display at all.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$OAKBENCH" "$work/project" 2>&1 >/dev/null)
status=$?
set -e
[[ $status -eq 1 ]] || fail "without a display the exit status was $status, not 1"
[[ $err == Error:* ]] || fail "without a display stderr was: $err"

start_xvfb
trap 'rm -rf "$work"; stop_xvfb' EXIT
"$OAKBENCH" "$work/project" >"$work/stdout" 2>"$work/stderr" &
pid=$!
window_up "$work"
screenshot window
close_and_wait "$pid" "$work/stderr"
echo "1 passed, 0 failed"

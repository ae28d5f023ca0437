#!/usr/bin/env bash
# Start-up time to the window's first drawn pixels under Xvfb, medians of 5,
# with everything built: `make run` (the setup check, the configure and the
# build skipped when nothing changed, the demo model server started) and the
# binary started directly. The fonts' cache is warm in both.
# Usage: bench_start.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/.."
repo=$(pwd)
export X11_TOOL="$build/tests/x11_tool"
probe="$build/bench/window/window_probe"
for tool in "$X11_TOOL" "$probe" "$build/oakbench"; do
  [[ -x "$tool" ]] || { echo "bench_start: $tool is missing; build first" >&2; exit 1; }
done
source tests/e2e/lib.sh
fail() { echo "bench_start: $*" >&2; exit 1; }

work=$(mktemp -d)
group=""
# Each run is a session of its own, so that make, run.sh, the demo server
# and the window end together.
stop_run() {
  [[ -n "$group" ]] && kill -TERM -- "-$group" 2>/dev/null || true
  [[ -n "$group" ]] && { wait_for 10 has_ended "$group" || kill -KILL -- "-$group" 2>/dev/null || true; }
  group=""
}
trap 'stop_run; stop_xvfb; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache"
unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY OAKBENCH_MODEL_SERVER_URL
mkdir -p "$HOME" "$work/project/src"
echo 'fn main() {}' >"$work/project/src/main.rs"
start_xvfb

# first_pixels COMMAND...: seconds from the start of COMMAND to its window's
# first drawn pixels.
first_pixels() {
  local seconds
  seconds=$("$probe" first-pixels "$work/pid" -- setsid "$@" 2>/dev/null) || fail "no window from $*"
  group=$(cat "$work/pid")
  echo "$seconds"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.0f ms", s * 1000 }'; }

# Warm-up: the fonts' cache, and the setup stamp when it is missing.
first_pixels make -C "$repo" run ARGS="$work/project" >/dev/null; sleep 1; stop_run
for what in make binary; do
  : >"$work/times"
  for _ in 1 2 3 4 5; do
    if [[ $what == make ]]; then first_pixels make -C "$repo" run ARGS="$work/project" >>"$work/times"
    else first_pixels "$build/oakbench" "$work/project" >>"$work/times"; fi
    sleep 1
    stop_run
  done
  eval "${what}_median=$(median <"$work/times")"
done
printf '%-40s %s\n' "make run to first pixels" "$(ms "$make_median")"
printf '%-40s %s\n' "the binary alone to first pixels" "$(ms "$binary_median")"

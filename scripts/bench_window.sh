#!/usr/bin/env bash
# Measures the real OAKBENCH window under Xvfb beside an empty window on the
# same stack (bench/window/empty_window): first pixels and memory after
# start-up (medians of 5), frames and CPU over 10 s of doing nothing, the
# longest frame while opening large files, and key-to-pixels latency.
# Usage: bench_window.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/.."
export X11_TOOL="$build/tests/x11_tool"
probe="$build/bench/window/window_probe"
empty="$build/bench/window/empty_window"
oakbench="$build/oakbench"
for tool in "$X11_TOOL" "$probe" "$empty" "$oakbench"; do
  [[ -x "$tool" ]] || { echo "bench_window: $tool is missing; build first" >&2; exit 1; }
done
source tests/e2e/lib.sh
fail() { echo "bench_window: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'stop_all; stop_xvfb; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache"
unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY
mkdir -p "$HOME"
start_xvfb

ticks=$(getconf CLK_TCK)
pid=""
# The measured program is the probe's child, not ours: wait by polling.
stop_all() {
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    wait_for 10 has_ended "$pid" || kill -9 "$pid" 2>/dev/null || true
  fi
  pid=""
}

# rust_lines N FILE: a Rust file of about N lines.
rust_lines() {
  awk -v n="$1" 'BEGIN {
    print "fn main() {"
    for (i = 0; i < n - 2; i++)
      printf "    let value_%d = compute(%d, \"text %d\"); // keeps line %d busy\n", i, i, i, i
    print "}"
  }' >"$2"
}

# project NAME LINES: a project whose src/main.rs has LINES lines.
project() {
  local dir="$work/$1"
  mkdir -p "$dir/src"
  rust_lines "$2" "$dir/src/main.rs"
  echo "$dir"
}

# launch FRAMELOG COMMAND...: starts COMMAND, waits for its first pixels and
# prints the seconds they took; sets $pid.
launch() {
  local log=$1
  shift
  rm -f "$log"
  local seconds
  seconds=$(OAKBENCH_FRAME_LOG="$log" "$probe" first-pixels "$work/pid" -- "$@") || fail "no window from $*"
  pid=$(cat "$work/pid")
  echo "$seconds"
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status"; }
frames_in() { wc -l <"$1" 2>/dev/null || echo 0; }
# The frames among the first ones in FRAMELOG after line $2 that were rendered.
rendered_after() { tail -n +"$(( $2 + 1 ))" "$1" | awk '$3 == 1 { n++ } END { print n + 0 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# quiet_for FRAMELOG: frames run, frames rendered, and % of a core over 10 s
# of no input.
quiet_for() {
  local log=$1 f0 c0
  sleep 1
  f0=$(frames_in "$log"); c0=$(cpu_ticks "$pid")
  sleep 10
  local frames=$(( $(frames_in "$log") - f0 )) cpu=$(( $(cpu_ticks "$pid") - c0 ))
  local rendered
  rendered=$(rendered_after "$log" "$f0")
  awk -v f="$frames" -v r="$rendered" -v c="$cpu" -v t="$ticks" \
    'BEGIN { printf "%4.1f frames/s (%4.1f rendered) %5.1f %% CPU", f / 10, r / 10, 100 * c / t / 10 }'
}

# longest_after FRAMELOG LINE: the longest frame (ms) logged after line LINE.
longest_after() { tail -n +"$(( $2 + 1 ))" "$1" | awk 'BEGIN { m = 0 } $2 > m { m = $2 } END { printf "%.1f", m / 1000 }'; }

# Screenshots of each scenario, to check that the clicks did what they should.
export ARTIFACTS="$build/bench-shots"
row() { printf '%-46s %s\n' "$1" "$2"; }

echo "== Start-up (medians of 5; OAKBENCH with its caches warm)"
small=$(project small 3)
launch "$work/cold.log" "$oakbench" "$small" >/dev/null; sleep 1; stop_all
for app in empty oakbench; do
  : >"$work/first" ; : >"$work/rss" ; : >"$work/anon"
  for _ in 1 2 3 4 5; do
    if [[ $app == empty ]]; then launch "$work/f.log" "$empty" >>"$work/first"
    else launch "$work/f.log" "$oakbench" "$small" >>"$work/first"; fi
    sleep 2
    rss_kb "$pid" VmRSS >>"$work/rss"; rss_kb "$pid" RssAnon >>"$work/anon"
    stop_all
  done
  eval "${app}_first=$(median <"$work/first") ${app}_rss=$(median <"$work/rss") ${app}_anon=$(median <"$work/anon")"
done
row "first pixels, empty window" "$(awk -v s="$empty_first" 'BEGIN { printf "%.0f ms", s * 1000 }')"
row "first pixels, OAKBENCH" "$(awk -v s="$oakbench_first" -v e="$empty_first" 'BEGIN { printf "%.0f ms (+%.0f ms, x%.2f)", s * 1000, (s - e) * 1000, s / e }')"
row "resident memory, empty window" "$(( empty_rss / 1024 )) MB (anonymous $(( empty_anon / 1024 )) MB)"
row "resident memory, OAKBENCH" "$(( oakbench_rss / 1024 )) MB (anonymous $(( oakbench_anon / 1024 )) MB; +$(( (oakbench_rss - empty_rss) / 1024 )) MB)"

echo "== Frames and CPU over 10 s with no input"
launch "$work/e.log" "$empty" --panels >/dev/null
row "empty window, text field focused" "$(quiet_for "$work/e.log")"
stop_all
launch "$work/o.log" "$oakbench" "$small" >/dev/null
row "OAKBENCH, nothing focused" "$(quiet_for "$work/o.log")"
"$X11_TOOL" click 600 93
screenshot prompt_focused
row "OAKBENCH, prompt focused" "$(quiet_for "$work/o.log")"
stop_all

# Rows of the project tree, 30 pixels apart from the project's own at 71.
row_y() { echo $(( 71 + 30 * $1 )); }
# open_main: opens src/main.rs from the tree (project, src, main.rs).
open_main() {
  "$X11_TOOL" click 67 "$(row_y 0)"; sleep 0.5
  "$X11_TOOL" click 67 "$(row_y 1)"; sleep 0.5
  "$X11_TOOL" click 90 "$(row_y 2)"
}

echo "== Opening large files (longest frame from the click to 5 s after)"
for lines in 10000 100000; do
  dir=$(project "lines$lines" "$lines")
  launch "$work/l.log" "$oakbench" "$dir" >/dev/null
  sleep 1
  mark=$(frames_in "$work/l.log")
  open_main
  sleep 5
  row "open a $lines-line file" "$(longest_after "$work/l.log" "$mark") ms"
  if [[ $lines == 10000 ]]; then
    "$X11_TOOL" click 600 300
    screenshot caret_in_10000_lines
    row "OAKBENCH, caret in the 10000-line file" "$(quiet_for "$work/l.log")"
    mark=$(frames_in "$work/l.log")
    oak_keys=$("$probe" key-latency OAKBENCH 100)
    row "typing in it, longest frame" "$(longest_after "$work/l.log" "$mark") ms"
  fi
  stop_all
done

# A folder of 20000 entries beside main.rs, listed once the file is open;
# the tree's order is the folder's own, so "many" is on one of the two rows
# after "src" and clicking both expands it (the other is main.rs, open already).
dir=$(project tree 10000)
launch "$work/t.log" "$oakbench" "$dir" >/dev/null
sleep 1
open_main
sleep 1
mkdir "$dir/src/many"
(cd "$dir/src/many" && seq -f "entry_%06g.rs" 1 20000 | xargs touch)
sleep 3
"$X11_TOOL" click 67 "$(row_y 3)"; sleep 2
"$X11_TOOL" click 67 "$(row_y 2)"; sleep 2
"$X11_TOOL" click 600 300
sleep 1
screenshot tree_20000_expanded
tree_keys=$("$probe" key-latency OAKBENCH 100)
stop_all

launch "$work/e.log" "$empty" --panels >/dev/null
sleep 1
empty_keys=$("$probe" key-latency "empty window" 100)
stop_all

echo "== Key to pixels, 100 keys (median / 90th percentile / longest, ms)"
latency_row() {
  local label=$1 figures=$2
  read -r m p x <<<"$figures"
  read -r em _ _ <<<"$empty_keys"
  row "$label" "$(awk -v m="$m" -v p="$p" -v x="$x" -v e="$em" 'BEGIN { printf "%.1f / %.1f / %.1f (median +%.1f ms over empty)", m, p, x, m - e }')"
}
read -r m p x <<<"$empty_keys"
row "empty window with the same panels" "$m / $p / $x"
latency_row "OAKBENCH, 10000-line file" "$oak_keys"
latency_row "OAKBENCH, same, 20000-entry tree expanded" "$tree_keys"

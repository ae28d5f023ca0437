# Shared by the whole-program tests: a private Xvfb display and the helpers.
# Usage: source lib.sh; start_xvfb; ...; stop_xvfb (called on exit).
set -euo pipefail

X11_TOOL=$(realpath "${X11_TOOL:?X11_TOOL must point at the x11_tool binary}")
XVFB_PID=""
ON_EXIT=stop_xvfb

# begin_test OAKBENCH SERVER ARTIFACTS: the arguments every test is given,
# a private folder $work, and, on exit, $app_pid and $server_pid ended (when
# set), $work removed and the display stopped.
begin_test() {
  OAKBENCH=$(realpath "$1")
  SERVER=$(realpath "$2")
  ARTIFACTS=$(realpath -m "$3")
  work=$(mktemp -d)
  app_pid=""
  server_pid=""
  ON_EXIT=end_test
  trap end_test EXIT
}

# start_server OPTIONS...: the example model server on a free port with
# OPTIONS; sets $server_pid and $server_url.
start_server() {
  # A port file left by an earlier server would name its port.
  rm -f "$work/port"
  "$SERVER" --port 0 --port-file "$work/port" "$@" >/dev/null 2>&1 &
  server_pid=$!
  wait_for 10 test -s "$work/port" || fail "the model server did not start"
  server_url="http://127.0.0.1:$(cat "$work/port")"
}

# Runs under errexit: a process that has already gone must not stop it.
end_test() {
  [[ -n "$app_pid" ]] && kill -9 "$app_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
  stop_xvfb
}

start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  trap "$ON_EXIT" EXIT
}

stop_xvfb() {
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
}

# screenshot NAME: writes $ARTIFACTS/NAME.png
screenshot() {
  mkdir -p "$ARTIFACTS"
  "$X11_TOOL" shot "$ARTIFACTS/$1.ppm"
  pnmtopng "$ARTIFACTS/$1.ppm" >"$ARTIFACTS/$1.png" 2>/dev/null
  rm -f "$ARTIFACTS/$1.ppm"
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails (status 1) when it has not within SECONDS.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# private_home WORK: a home, settings and state of their own under WORK,
# with no settings file or API key from the caller's environment.
private_home() {
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state"
  unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY
  mkdir -p "$HOME"
}

# keep_rust_toolchain: rustup's tool chain stays where it is once HOME is
# private. Call before private_home.
keep_rust_toolchain() {
  export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME="${CARGO_HOME:-$HOME/.cargo}"
}

# found_or_skip VAR NAME...: sets VAR to the first NAME found on PATH (look
# before PATH is made private); when there is none, the test ends here as
# skipped, which counts as passed.
found_or_skip() {
  local var=$1 name found
  shift
  for name in "$@"; do
    found=$(command -v "$name" || true)
    if [[ -n "$found" ]]; then
      printf -v "$var" '%s' "$found"
      return 0
    fi
  done
  echo "note: this machine has no $1; the test is skipped"
  passed
  exit 0
}

# private_project WORK: private_home WORK and a project WORK/project whose
# src/main.rs holds an empty main; sets $project and $main_rs.
private_project() {
  private_home "$1"
  mkdir -p "$1/project/src"
  project="$1/project"
  main_rs="$project/src/main.rs"
  printf 'fn main() {}\n' >"$main_rs"
}

# c_project DIR: a small C program of two files for clangd, DIR/app/main.c
# calling helper() of DIR/lib/helper.c, and the compilation database above
# both; sets $c. The window opens DIR/app, so the tree has one row under its
# root and helper.c is known to clangd through the database alone.
c_project() {
  c=$1
  mkdir -p "$c/app" "$c/lib"
  cat >"$c/lib/helper.c" <<'C'
int helper(int value) { return value * 2; }
C
  cat >"$c/app/main.c" <<'C'
#include <stdio.h>

int helper(int value);

int main(void) {
  int twice = helper(21);
  printf("%d\n", twice);
  return 0;
}
C
  cat >"$c/compile_commands.json" <<J
[{"directory": "$c/app", "file": "$c/app/main.c", "arguments": ["cc", "-c", "main.c"]},
 {"directory": "$c/lib", "file": "$c/lib/helper.c", "arguments": ["cc", "-c", "helper.c"]}]
J
}

# logging_clangd CLANGD DIR LOG: DIR/clangd runs CLANGD with its verbose
# log added to LOG, which shows what clangd was sent and what it did.
logging_clangd() {
  printf '#!/bin/sh\nexec "%s" --log=verbose "$@" 2>>"%s"\n' "$1" "$3" >"$2/clangd"
  chmod +x "$2/clangd"
}

# open_main_c: opens c_project's main.c from the tree (its root, then its
# one file). The editor's text starts at x 237, line 1 centred at y 222, 7
# by 14 pixels a cell; sets $call_x and $call_y on "helper(21)" of line 6.
open_main_c() {
  step click 67 71
  step click 67 101
  call_x=335 call_y=292
}

has_ended() { ! kill -0 "$1" 2>/dev/null; }

# step X11_TOOL_ARGS...: one input to the window, then time for its frame.
step() {
  "$X11_TOOL" "$@" || fail "x11_tool $*"
  sleep 0.5
}

# host_project DIR [MAIN_RS]: a host crate named "host" in DIR (no target
# set), with MAIN_RS as src/main.rs when given.
host_project() {
  mkdir -p "$1/src"
  printf '[package]\nname = "host"\nversion = "0.1.0"\nedition = "2021"\n' >"$1/Cargo.toml"
  if (($# > 1)); then printf '%s' "$2" >"$1/src/main.rs"; fi
}

# mark_and_undo TEXT FILE PATTERN WHAT: where the caret is, TEXT is typed
# and saved; FILE must then match PATTERN (else the test fails, saying
# WHAT). Ctrl+Z and a save must put FILE back byte for byte. Shows where a
# key or click left the caret, through what the editor writes.
mark_and_undo() {
  local text=$1 file=$2 pattern=$3 what=$4 before
  before=$(cat "$file")
  step type "$text"
  step key ctrl+s
  wait_for 10 grep -q "$pattern" "$file" || fail "$what: $(cat "$file")"
  step key ctrl+z
  step key ctrl+s
  put_back() { [[ "$(cat "$file")" == "$before" ]]; }
  wait_for 10 put_back || fail "$file was not put back: $(cat "$file")"
}

# window_up WORK: waits for the OAKBENCH window and its first drawn frame;
# the program's standard error is WORK/stderr.
window_up() {
  "$X11_TOOL" wait OAKBENCH 30 || fail "no window named OAKBENCH appeared ($(cat "$1/stderr"))"
  wait_until_drawn "$1/probe.ppm"
}

# start_app ARGUMENTS...: OAKBENCH with ARGUMENTS in the background, its
# output in $work/stdout and $work/stderr, and no model server unless the
# caller names one in OAKBENCH_MODEL_SERVER_URL (put before the call like
# any other variable for the program); sets $app_pid and returns once the
# window has drawn its first frame.
start_app() {
  OAKBENCH_MODEL_SERVER_URL="${OAKBENCH_MODEL_SERVER_URL:-http://127.0.0.1:9}" \
    "$OAKBENCH" "$@" >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  window_up "$work"
}

# close_app: closes the window of start_app's program and expects it to end
# with status 0.
close_app() {
  close_and_wait "$app_pid" "$work/stderr"
  app_pid=""
}

passed() { echo "1 passed, 0 failed"; }

# close_and_wait PID [STDERR_FILE]: closes the OAKBENCH window the way a
# window manager would and expects PID to end with status 0 soon after.
close_and_wait() {
  local pid=$1 errors=${2:-/dev/null}
  "$X11_TOOL" close OAKBENCH
  wait_for 10 has_ended "$pid" || { kill "$pid"; fail "the program did not exit after its window was closed"; }
  wait "$pid" || fail "exit status $? after closing the window ($(cat "$errors"))"
}

# Whether the menu bar shows yet, judged from a screenshot in $1.
menu_bar_drawn() {
  "$X11_TOOL" shot "$1" || fail "screenshot"
  local brightness
  brightness=$(pamcut 0 0 300 24 "$1" | pamsumm -mean -brief)
  (( ${brightness%.*} > 30 ))
}

# The window is black until its first frame (fonts first) is drawn: waits
# until the menu bar shows. Uses $1 as a scratch file.
wait_until_drawn() {
  wait_for 30 menu_bar_drawn "$1" || fail "the window showed no menu bar"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

#!/usr/bin/env bash
# The window's keys in the real window: the first screen shows the welcome
# with the setup check, F5 builds and runs a host project with the real
# cargo, Ctrl+B builds again while the prompt field has the keyboard, and
# Ctrl+Q closes the window with nothing unsaved.
# Skipped when this machine has no cargo.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

found_or_skip real_cargo cargo
keep_rust_toolchain
private_home "$work"
mkdir -p "$work/bin"
host="$work/host"
host_project "$host" $'fn main() {\n    println!("built and run by a key");\n}\n'

# The real cargo, behind a wrapper that keeps each run's arguments and
# output and says when it has finished.
{
  echo '#!/bin/sh'
  echo "echo \"\$*\" >>'$work/cargo.runs'"
  echo "'$real_cargo' \"\$@\" >'$work/cargo.out'"
  echo 'status=$?'
  echo "echo \"\$status\" >>'$work/cargo.status'"
  echo 'exit $status'
} >"$work/bin/cargo"
chmod +x "$work/bin/cargo"

runs_done() { [[ -s "$work/cargo.status" ]] && (($(wc -l <"$work/cargo.status") >= $1)); }

start_server --demo --protocol openai
start_xvfb
cd "$host"
OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai OAKBENCH_MODEL=oakbench-demo \
  PATH="$work/bin:$(dirname "$real_cargo"):/usr/bin:/bin" CARGO_TARGET_DIR="$work/target" start_app "$host"

# The setup check asks cargo for its version (and for cargo-generate's).
wait_for 20 runs_done 2 || fail "the setup check did not run cargo: $(cat "$work/cargo.runs" 2>/dev/null)"
[[ "$(head -1 "$work/cargo.runs")" == --version ]] || fail "the check ran cargo $(cat "$work/cargo.runs")"
sleep 2
screenshot keys_1_welcome
rm -f "$work/cargo.runs" "$work/cargo.status"

step key F5
wait_for 180 runs_done 1 || fail "F5 did not run cargo"
[[ "$(head -1 "$work/cargo.runs")" == run ]] || fail "F5 ran cargo $(cat "$work/cargo.runs")"
[[ "$(head -1 "$work/cargo.status")" == 0 ]] || fail "the build failed: $(cat "$work/stderr")"
grep -qx 'built and run by a key' "$work/cargo.out" || fail "the program did not run: $(cat "$work/cargo.out")"
sleep 1
screenshot keys_2_f5_built

# The prompt field at the top of the central panel, in a 1280x800 window.
step click 600 71
step key ctrl+b
wait_for 60 runs_done 2 || fail "Ctrl+B did not run cargo"
[[ "$(sed -n 2p "$work/cargo.runs")" == run ]] || fail "Ctrl+B ran cargo $(cat "$work/cargo.runs")"
sleep 1
screenshot keys_3_ctrl_b_built

step key ctrl+q
wait_for 10 has_ended "$app_pid" || fail "Ctrl+Q did not close the window"
wait "$app_pid" || fail "exit status $? after Ctrl+Q ($(cat "$work/stderr"))"
app_pid=""
passed

#!/usr/bin/env bash
# The newcomer's path: `make run` with no model server configured starts the
# demo server, a prompt typed into the window streams its answer into the
# output panel and writes src/main.rs, and closing the window stops the
# demo server again.
OAKBENCH=$1
ARTIFACTS=$3
source "$(dirname "$0")/lib.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
unset OAKBENCH_MODEL_SERVER_URL OAKBENCH_SETTINGS_FILE OAKBENCH_MODEL_SERVER_PROTOCOL OAKBENCH_MODEL
mkdir -p "$HOME" "$work/project/src"
echo 'fn main() {}' >"$work/project/src/main.rs"

[[ "$OAKBENCH" -ef "$repo/build/oakbench" ]] || fail "run.sh starts build/oakbench, but the test was given $OAKBENCH"

start_xvfb
trap 'rm -rf "$work"; stop_xvfb' EXIT
bash "$repo/scripts/run.sh" "$work/project" >"$work/stdout" 2>"$work/stderr" &
pid=$!
"$X11_TOOL" wait OAKBENCH 30 || fail "no window named OAKBENCH appeared ($(cat "$work/stderr"))"
port=$(sed -n 's|^run: .*demo model server at http://127.0.0.1:\([0-9]*\) (openai protocol)$|\1|p' "$work/stdout")
[[ -n "$port" ]] || fail "run.sh did not start the demo server: $(cat "$work/stdout" "$work/stderr")"
wait_until_drawn "$work/shot.ppm"
# The prompt field at the top of the central panel, in a 1280x800 window.
"$X11_TOOL" click 600 71 || fail "click"
"$X11_TOOL" type "Blink an LED on the board" || fail "type"
"$X11_TOOL" key Return || fail "key"
wait_for 10 grep -q 'riscv_rt::entry' "$work/project/src/main.rs" || fail "src/main.rs was not replaced: $(cat "$work/project/src/main.rs")"
grep -q '```' "$work/project/src/main.rs" && fail "the fence reached src/main.rs"
grep -q 'Demo answer from the OAKBENCH example server' "$work/stdout" ||
  fail "the answer was not printed on standard output"
sleep 1
screenshot demo_prompt

close_and_wait "$pid" "$work/stderr"
sleep 0.2
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "the demo server still listens on port $port"
echo "1 passed, 0 failed"

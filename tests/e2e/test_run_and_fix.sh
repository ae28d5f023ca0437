#!/usr/bin/env bash
# 🛠 Run & Fix in the real window, on real builds for the board. With the
# board tool chain of the tests: the example server first answers with a
# program that uses an undefined value and then with one that builds;
# Ctrl+Enter in the prompt field sends the prompt, the first build fails, the
# second request carries the error, its place and the program, and the second
# build succeeds. Then, with rustup's cargo, which lacks the board's target:
# one request, a failed build, and nothing sent back.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

toolchain=${BOARD_TOOLCHAIN:?BOARD_TOOLCHAIN must name the board tool chain folder}
[[ -x "$toolchain/bin/cargo" ]] || fail "the board tool chain is not built in $toolchain"
runtime=$(realpath "$(dirname "$0")/../fixtures/board_rt")
# Found before HOME and PATH are made private.
rustup_cargo=$(command -v cargo || true)
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME_RUSTUP="${CARGO_HOME:-$HOME/.cargo}"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY CARGO_HOME
mkdir -p "$HOME" "$work/bin"

# A board project that takes the stand-in runtime (its own manifest, which
# the loop's saves leave alone).
new_project() {
  mkdir -p "$1/src"
  cat >"$1/Cargo.toml" <<EOF
[package]
name = "blinky"
version = "0.1.0"
edition = "2021"

[dependencies]
board_rt = { path = "$runtime" }

[[bin]]
name = "blinky"
test = false
bench = false
EOF
}

program() {
  printf '#![no_std]\n#![no_main]\n\nboard_rt::entry!(start);\n\nfn start() -> ! {\n    board_rt::println!("%s", %s);\n    board_rt::exit(0)\n}\n' "{}" "$1"
}
{ echo "Here it is:"; echo '```rust'; program missing_value; echo '```'; } >"$work/broken.md"
{ echo "Fixed:"; echo '```rust'; program '"fixed"'; echo '```'; } >"$work/fixed.md"

# cargo behind a wrapper that notes each build's exit status.
wrap_cargo() {
  cat >"$work/bin/cargo" <<EOF
#!/bin/sh
"$1" "\$@"
status=\$?
echo "\$status" >>"$work/cargo.statuses"
exit \$status
EOF
  chmod +x "$work/bin/cargo"
}

run_app() {
  OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai OAKBENCH_MODEL=oakbench-demo \
    PATH="$work/bin:$2:/usr/bin:/bin" CARGO_TARGET_DIR="$work/target-$3" "$OAKBENCH" "$1" \
    >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  window_up "$work"
  # The prompt field at the top of the central panel, in a 1280x800 window.
  step click 600 71
  "$X11_TOOL" type "print a line on the UART" || fail "type"
  step key ctrl+Return
}

lines() { [[ -s "$1" ]] && wc -l <"$1" || echo 0; }
built_twice() { (($(lines "$work/cargo.statuses") >= 2)); }

start_server --protocol openai --answer-file "$work/broken.md" --answer-file "$work/fixed.md" \
  --record "$work/requests.jsonl"
start_xvfb

project="$work/blinky"
new_project "$project"
wrap_cargo "$toolchain/bin/cargo"
run_app "$project" "$toolchain/bin" board
wait_for 240 built_twice || fail "the loop did not build twice: $(cat "$work/cargo.statuses" 2>/dev/null)"
[[ "$(sed -n 1p "$work/cargo.statuses")" != 0 ]] || fail "the first round's program built"
[[ "$(sed -n 2p "$work/cargo.statuses")" == 0 ]] || fail "the fixed program did not build"
(($(lines "$work/requests.jsonl") == 2)) || fail "expected two requests: $(cat "$work/requests.jsonl")"
second=$(sed -n 2p "$work/requests.jsonl")
for part in 'error[E0425]: cannot find value `missing_value` in this scope' 'src/main.rs:7:' \
  'board_rt::println!(\"{}\", missing_value);'; do
  [[ "$second" == *"$part"* ]] || fail "the second request lacks $part: $second"
done
grep -q 'println!("{}", "fixed")' "$project/src/main.rs" || fail "src/main.rs is not the fixed program: $(cat "$project/src/main.rs")"
[[ -s "$project/memory.x" ]] || fail "the rounds were not saved with the board's files"
sleep 1
screenshot run_fix_1_builds
close_and_wait "$app_pid" "$work/stderr"
app_pid=""

if [[ -z "$rustup_cargo" ]]; then
  echo "note: this machine has no rustup cargo; the missing-target case is skipped"
  echo "1 passed, 0 failed"
  exit 0
fi
# rustup's cargo, with its own home, and no board target installed.
export CARGO_HOME="$CARGO_HOME_RUSTUP"
rm -f "$work/cargo.statuses" "$work/requests.jsonl"
project="$work/no-target"
new_project "$project"
wrap_cargo "$rustup_cargo"
run_app "$project" "$(dirname "$rustup_cargo")" rustup
wait_for 240 test -s "$work/cargo.statuses" || fail "the loop did not build"
[[ "$(cat "$work/cargo.statuses")" != 0 ]] || fail "the build for a missing target succeeded"
sleep 3
(($(lines "$work/requests.jsonl") == 1)) || fail "a setup error was sent back to the model: $(cat "$work/requests.jsonl")"
(($(lines "$work/cargo.statuses") == 1)) || fail "the loop built again after a setup error"
screenshot run_fix_2_target_missing
close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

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

source "$(dirname "$0")/board_lib.sh"
# Found before HOME and PATH are made private.
rustup_cargo=$(command -v cargo || true)
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME_RUSTUP="${CARGO_HOME:-$HOME/.cargo}"
private_board_home
answer "$work/broken.md" missing_value
answer "$work/fixed.md" '"fixed"'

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
# The Output tab holds every round; the History tab (right of Output,
# Problems and Review) lists the first round's code with its build's result.
step click 250 576
screenshot run_fix_1_log
step click 538 576
step click 420 631
screenshot run_fix_1_history
grep -qx '❌ 1 error' "$(find "$XDG_STATE_HOME" -name 000001.build)" || fail "the first round's version has no build result"
close_and_wait "$app_pid" "$work/stderr"
app_pid=""

if [[ -z "$rustup_cargo" ]]; then
  echo "note: this machine has no rustup cargo; the missing-target case is skipped"
  echo "1 passed, 0 failed"
  exit 0
fi
# rustup's cargo, with its own home, and no board target installed.
export CARGO_HOME="$CARGO_HOME_RUSTUP"
rm -f "$work/cargo.statuses" "$work/cargo.count" "$work/requests.jsonl"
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

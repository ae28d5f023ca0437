#!/usr/bin/env bash
# Where 🛠 Run & Fix stops short, in the real window on real builds for the
# board. The same error coming back: three answers with one undefined value,
# two builds and two requests, and the third answer is never asked for.
# Escape in the middle of the second round's build: cargo's whole process
# group is gone and src/main.rs holds the first round's program again.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
source "$(dirname "$0")/board_lib.sh"
private_board_home
answer "$work/broken.md" missing_value
answer "$work/fixed.md" '"fixed"'
start_xvfb

# The same error twice.
start_server --protocol openai --answer-file "$work/broken.md" --answer-file "$work/broken.md" \
  --answer-file "$work/broken.md" --record "$work/requests.jsonl"
project="$work/same"
new_project "$project"
wrap_cargo "$toolchain/bin/cargo"
run_app "$project" "$toolchain/bin" board
built_twice() { (($(lines "$work/cargo.statuses") >= 2)); }
wait_for 240 built_twice || fail "the loop did not build twice"
sleep 3
(($(lines "$work/cargo.statuses") == 2)) || fail "the loop built again after the same errors: $(cat "$work/cargo.statuses")"
(($(lines "$work/requests.jsonl") == 2)) || fail "expected two requests: $(cat "$work/requests.jsonl")"
grep -q 'missing_value' "$project/src/main.rs" || fail "src/main.rs lost the last attempt"
screenshot run_fix_3_same_errors
close_and_wait "$app_pid" "$work/stderr"
app_pid=""
kill "$server_pid"
server_pid=""

# Escape while the second round builds: that build waits in a child of
# cargo's, so that the key surely comes while it runs.
rm -f "$work/cargo.statuses" "$work/cargo.count" "$work/requests.jsonl"
start_server --protocol openai --answer-file "$work/broken.md" --answer-file "$work/fixed.md" \
  --record "$work/requests.jsonl"
project="$work/stopped"
new_project "$project"
wrap_cargo "$toolchain/bin/cargo" \
  "if [ \$n = 2 ]; then sleep 300 & echo \$! >\"$work/sleeper\"; echo \$\$ >\"$work/wrapper\"; wait; fi"
run_app "$project" "$toolchain/bin" board
wait_for 240 test -s "$work/sleeper" || fail "the second round's build did not start"
grep -q 'println!("{}", "fixed")' "$project/src/main.rs" || fail "the second round's code was not written"
step key Escape
gone() { ! kill -0 "$(cat "$work/sleeper")" 2>/dev/null && ! kill -0 "$(cat "$work/wrapper")" 2>/dev/null; }
wait_for 10 gone || fail "cargo's process group outlived Escape"
wait_for 10 grep -q 'missing_value' "$project/src/main.rs" ||
  fail "src/main.rs does not hold the first round's program: $(cat "$project/src/main.rs")"
(($(lines "$work/requests.jsonl") == 2)) || fail "expected two requests: $(cat "$work/requests.jsonl")"
sleep 1
screenshot run_fix_4_stopped
close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

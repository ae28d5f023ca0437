#!/usr/bin/env bash
# Undoing one hunk of a review in the real window: with src/main.rs open in
# a tab, a prompt whose answer changes two lines opens "🔍 Review" with two
# hunks; "↩ Undo" on the first writes the file with only the second change,
# and Ctrl+Z in the tab brings the undone change back (saved to show it).
source "$(dirname "$0")/lib.sh"
begin_test "$@"
private_project "$work"
body() {
  echo 'fn main() {'
  for n in $(seq 2 19); do
    case $n in 3) echo "    let a = $1;" ;; 16) echo "    let b = $2;" ;; *) echo "    // line $n" ;; esac
  done
  echo '}'
}
body 1 2 >"$main_rs"
{ echo '```rust'; body 10 20; echo '```'; } >"$work/answer"
start_server --protocol openai --answer-file "$work/answer"
export OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai OAKBENCH_MODEL=oakbench-demo

start_xvfb
start_app "$project"
# Positions in the 1280x800 window: the tree's rows (root, src, main.rs),
# the prompt field at the top of the central panel.
step click 67 71
step click 67 101
step click 92 131
step click 620 71
step type "Change a and b"
step key Return
wait_for 10 grep -q 'let a = 10;' "$main_rs" || fail "src/main.rs was not replaced: $(cat "$main_rs")"
sleep 1
screenshot review_undo_1_opened
# "↩ Undo" of the first hunk.
step click 393 643
wait_for 10 grep -q 'let a = 1;' "$main_rs" || fail "the first hunk was not undone: $(cat "$main_rs")"
grep -q 'let b = 20;' "$main_rs" || fail "undoing the first hunk undid the second: $(cat "$main_rs")"
[[ -n "$(find "$XDG_STATE_HOME" -name 000002)" ]] || fail "the undo was not recorded in the history"
sleep 0.5
screenshot review_undo_2_one_undone
# A line of the editor, then Ctrl+Z and Ctrl+S.
step click 600 300
step key ctrl+z
step key ctrl+s
wait_for 10 grep -q 'let a = 10;' "$main_rs" || fail "Ctrl+Z did not bring the undone change back: $(cat "$main_rs")"
grep -q 'let b = 20;' "$main_rs" || fail "Ctrl+Z lost the kept change: $(cat "$main_rs")"
screenshot review_undo_3_redone
close_app
passed

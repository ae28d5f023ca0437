#!/usr/bin/env bash
# The review in the real window: a prompt whose answer changes two lines of
# src/main.rs opens "🔍 Review" with two hunks, drawn in the dark and the
# light theme (screenshots review_dark and review_light); a second prompt
# leaves two versions in "🕘 History", whose newer one names the prompt that
# produced it (history_light, history_dark).
source "$(dirname "$0")/lib.sh"
begin_test "$@"
private_project "$work"
{
  for n in $(seq 1 20); do
    case $n in 3) echo '    let a = 1;' ;; 16) echo '    let b = 2;' ;; *) echo "// line $n" ;; esac
  done
} >"$main_rs"
{
  echo '```rust'
  for n in $(seq 1 20); do
    case $n in 3) echo '    let a = 10;' ;; 16) echo '    let b = 20;' ;; *) echo "// line $n" ;; esac
  done
  echo '```'
} >"$work/answer"
start_server --protocol openai --answer-file "$work/answer"
export OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai OAKBENCH_MODEL=oakbench-demo

start_xvfb
start_app "$project"
# The prompt field at the top of the central panel, in a 1280x800 window.
step click 600 71
step type "Change a and b"
step key Return
wait_for 10 grep -q 'let a = 10;' "$main_rs" || fail "src/main.rs was not replaced: $(cat "$main_rs")"
sleep 1
screenshot review_dark
# "Dark Theme" in the settings panel on the right.
step click "${DARK_THEME_X:-1075}" "${DARK_THEME_Y:-64}"
sleep 0.5
screenshot review_light

# The prompt field, in its place above the editor of main.rs, which the answer opened.
step click 600 71
step type " again"
step key Return
wait_for 10 test -n "$(find "$XDG_STATE_HOME" -name 000002)" || fail "the second prompt kept no version"
sleep 0.5
# The History tab, right of Output and Review, then the second row (the older).
step click "${HISTORY_TAB_X:-425}" 576
step click 420 662
screenshot history_light
step click "${DARK_THEME_X:-1075}" "${DARK_THEME_Y:-64}"
sleep 0.5
screenshot history_dark
grep -q 'Change a and b' "$(find "$XDG_STATE_HOME" -name 000002.prompt)" || fail "the version names no prompt"
close_app
passed

#!/usr/bin/env bash
# Closing the real window while tabs have unsaved edits: the title starts
# with "●", and a close from the window manager asks once, listing the
# files. Cancel keeps the window and the edits, "💾 Save" writes every file
# and then closes, "Don't Save" closes leaving the files and no backups.
source "$(dirname "$0")/lib.sh"
begin_test "$@"


start_xvfb
cd "$work"
# launch NAME: a project of its own under $work/NAME whose src holds main.rs
# and notes.txt.
launch() {
  private_project "$work/$1"
  printf 'plain notes\n' >"$project/src/notes.txt"
  PATH="/usr/bin:/bin" start_app "$project"
}
# edit ROW TEXT: opens the file on that row of the tree (131: main.rs,
# 161: notes.txt; the root and src are opened first) and types TEXT at the
# start of the first line.
edit() {
  step click 92 "$1"
  step click 600 300
  step key ctrl+Home
  step type "$2"
}
# ask_to_close: closes the window the way a window manager would and waits
# for the question.
ask_to_close() {
  "$X11_TOOL" close "● OAKBENCH" || fail "no window titled \"● OAKBENCH\""
  wait_for 5 question_shown || fail "closing the window with unsaved edits asked nothing"
}
# expect_exit: the program ends with status 0 soon.
expect_exit() {
  wait_for 10 has_ended "$app_pid" || fail "the program did not exit after the answer"
  wait "$app_pid" || fail "exit status $? after the answer ($(cat "$work/stderr"))"
  app_pid=""
}

# blue_offset X Y W H: the offset of the first blue pixel (the question's
# title bar and buttons) along that one-pixel line of $work/question.ppm.
blue_offset() {
  local offset
  offset=$(pamcut "$@" "$work/question.ppm" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n' | grep -v '^$' |
    paste - - - | awk '$3 - $1 > 50 { print NR - 1; exit }')
  [[ -n "$offset" ]] && echo "$offset"
}
first_blue() { blue_offset "$@" || fail "no question on screen (looked along $*)"; }
# Whether a question shows in the middle of the window, below the editor's
# blue heading and above the bottom panel (its tab bar ends in a blue line).
question_shown() {
  "$X11_TOOL" shot "$work/question.ppm" || fail "screenshot"
  blue_offset 640 230 1 320 >/dev/null
}
question_gone() { ! question_shown; }
# answer save|discard|cancel: clicks that answer of the question on screen.
# Its place follows the length of the paths it lists, so it is measured: the
# top of the title bar down the window's middle, its left end along it, and
# the row of answers down the column of the first one.
answer() {
  local offset top left row
  case $1 in save) offset=42 ;; discard) offset=128 ;; cancel) offset=210 ;; esac
  "$X11_TOOL" shot "$work/question.ppm" || fail "screenshot"
  top=$(first_blue 640 230 1 320) || exit 1
  top=$((230 + top))
  left=$(first_blue 200 $((top + 3)) 440 1) || exit 1
  left=$((200 + left))
  row=$(first_blue $((left + 42)) $((top + 25)) 1 200) || exit 1
  row=$((top + 25 + row + 10))
  step click $((left + offset)) "$row"
}

launch first
step click 67 71
step click 67 101
edit 131 "// mine "
edit 161 "ours "
"$X11_TOOL" wait "● OAKBENCH" 5 || fail "no window titled \"● OAKBENCH\": the title does not show that edits are unsaved"
ask_to_close
screenshot close_1_dialog
answer cancel
wait_for 5 question_gone || fail "Cancel left the question up"
sleep 1
has_ended "$app_pid" && fail "Cancel closed the window"
"$X11_TOOL" wait "● OAKBENCH" 1 || fail "after Cancel the window is gone or lost its unsaved mark"
[[ "$(cat "$main_rs")" == 'fn main() {}' && "$(cat "$project/src/notes.txt")" == 'plain notes' ]] ||
  fail "Cancel wrote the files"
screenshot close_2_cancelled

ask_to_close
answer save
expect_exit
[[ "$(cat "$main_rs")" == '// mine fn main() {}' ]] || fail "Save wrote src/main.rs as: $(cat "$main_rs")"
[[ "$(cat "$project/src/notes.txt")" == 'ours plain notes' ]] ||
  fail "Save wrote notes.txt as: $(cat "$project/src/notes.txt")"

launch second
backups="$work/second/state/oakbench/backups"
step click 67 71
step click 67 101
edit 161 "lost "
wait_for 10 grep -rqs "lost plain notes" "$backups" || fail "no backup of the unsaved edits under $backups"
ask_to_close
screenshot close_3_one_file
answer discard
expect_exit
[[ "$(cat "$project/src/notes.txt")" == 'plain notes' ]] ||
  fail "Don't Save wrote notes.txt as: $(cat "$project/src/notes.txt")"
[[ -z "$(ls -A "$backups")" ]] || fail "closing with Don't Save left backups: $(ls -R "$backups")"
passed

#!/usr/bin/env bash
# What the editor shows from the real clangd on the small C program of two
# files: inlay hints are off until "Inlay Hints" in the Edit menu turns them
# on, then a call shows its parameter's name, and off again takes it away;
# Shift+F12 lists the references in both files and a click on a row opens
# that file at that place; the completion popup of Ctrl+Space takes Down,
# Up, Enter and Tab, and Escape closes it without inserting anything.
# Hints turned on before clangd has started show once it has.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
real_clangd=$(command -v clangd) || fail "clangd is not installed (scripts/setup.sh installs it)"

private_home "$work"
mkdir -p "$work/bin"
c_project "$work/cproj"
logging_clangd "$real_clangd" "$work/bin" "$work/clangd.log"

start_xvfb
cd "$work"
PATH="$work/bin:/usr/bin:/bin" start_app "$c/app"
open_main_c
# References in helper.c come from clangd's index of the database.
wait_for 30 grep -q "Indexed $c/lib/helper.c" "$work/clangd.log" || fail "clangd did not index helper.c"

shot() { "$X11_TOOL" shot "$work/$1.ppm" || fail "screenshot"; }
# region FILE X Y W H: that part of a screenshot.
region() { pamcut "$2" "$3" "$4" "$5" "$work/$1.ppm"; }
# changed A B X Y W H: how much the region differs between two screenshots.
changed() {
  local sum
  sum=$(pamarith -difference <(region "$1" "${@:3}") <(region "$2" "${@:3}") | pamsumm -sum -brief)
  echo "${sum%.*}"
}
# blank FILE X Y W H: the region holds one colour, nothing drawn on it.
blank() { (($(region "$@" | ppmhist -noheader | wc -l) == 1)); }

# Inlay hints follow the end of their line: after "  int twice =
# helper(21);" (line 6, 25 cells), clangd names the parameter.
hint_area=(412 285 300 14)
toggle_hints() {
  step click 95 12
  step click 110 294
}
# Until then clangd is not asked for any, though it has read main.c.
wait_for 30 grep -q 'publishDiagnostics' "$work/clangd.log" || fail "clangd published nothing for main.c"
shot hints_default
blank hints_default "${hint_area[@]}" || fail "an inlay hint shows before they were turned on"
grep -q 'inlayHints' "$work/clangd.log" && fail "clangd was asked for inlay hints before they were turned on"
toggle_hints
hint_shown() {
  has_ended "$app_pid" && fail "the program ended: $(tail -3 "$work/stderr")"
  shot hints_on
  ! blank hints_on "${hint_area[@]}"
}
wait_for 10 hint_shown || fail "turning inlay hints on showed none after the call"
screenshot lsp_inlay_hints
grep -q 'clangd/inlayHints' "$work/clangd.log" || fail "the hints shown were not clangd's"
# The hint's ink, cropped to its box: clangd's label "value: " between
# the marks is 9 cells of 7 pixels, begun 2 cells after the line's end.
read -r hint_left _ _ _ hint_width _ < <(region hints_on "${hint_area[@]}" | pnmcrop -left -right -reportsize)
((hint_width > 56 && hint_width <= 63)) || fail "the hint after the call is $hint_width pixels wide, not \"‹value: ›\""
((-hint_left >= 14 && -hint_left < 20)) || fail "the hint does not start 2 cells after the line's end (${hint_left#-} pixels)"
toggle_hints
hint_gone() {
  shot hints_off
  blank hints_off "${hint_area[@]}"
}
wait_for 10 hint_gone || fail "turning inlay hints off left the hint"

# Shift+F12 on the call: the view lists the declaration and the call in
# main.c, then the definition in helper.c, a row each.
step click $call_x $call_y
step key shift+F12
rows_shown() {
  shot references
  (($(changed hints_off references 208 630 800 64) > 100000))
}
wait_for 10 rows_shown || fail "Shift+F12 listed no references"
screenshot lsp_references_rows
# mark_at ROW FILE EXPECTED: a click on row ROW (from 1) puts the caret
# where "R" typed there makes FILE's line match EXPECTED.
mark_at() {
  step click 300 $((618 + 22 * $1))
  mark_and_undo R "$2" "$3" "row $1 did not open $2 at the reference"
}
mark_at 3 "$c/lib/helper.c" '^int Rhelper(int value) {'
screenshot lsp_reference_opened
mark_at 2 "$c/app/main.c" '^  int twice = Rhelper(21);$'
mark_at 1 "$c/app/main.c" '^int Rhelper(int value);$'

# Completion of "val_" after three variables of that name, each time from
# the same text (clangd orders the items by what the file holds): Enter
# takes the first item, Down moves to the next, Up back, Tab takes too.
step click 600 306
step key End
step key Return
step type "int val_alpha = 1, val_beta = 2, val_gamma = 3;"
step key ctrl+s
wait_for 10 grep -q 'val_gamma = 3;' "$c/app/main.c" || fail "the variables were not saved: $(cat "$c/app/main.c")"
cp "$c/app/main.c" "$work/base.c"
popup_area=(237 300 400 120)
popup_shown() {
  shot popup
  (($(changed before_popup popup "${popup_area[@]}") > 100000))
}
# complete KEYS...: on a new line (9), "val_" and Ctrl+Space; once the
# popup shows, KEYS.
complete() {
  step key Return
  step type "val_"
  shot before_popup
  step key ctrl+space
  wait_for 10 popup_shown || fail "Ctrl+Space showed no completion popup"
  local k
  for k in "$@"; do step key "$k"; done
}
back_to_base() { cmp -s "$work/base.c" "$c/app/main.c"; }
# take KEYS...: complete KEYS, then ";"; sets $took to the line saved, and
# undoes it all.
take() {
  complete "$@"
  step type ";"
  step key ctrl+s
  wait_for 10 grep -q '^  val_[a-z]*;$' "$c/app/main.c" || fail "$* took nothing: $(cat "$c/app/main.c")"
  took=$(sed -n 9p "$c/app/main.c")
  local _
  for _ in $(seq 1 10); do
    step key ctrl+z
    step key ctrl+s
    back_to_base && return 0
  done
  fail "Ctrl+Z did not take back the completion: $(cat "$c/app/main.c")"
}
take Return
first=$took
take Down Return
second=$took
take Down Down Tab
third=$took
[[ "$(printf '%s\n' "$first" "$second" "$third" | sort | tr '\n' '|')" == '  val_alpha;|  val_beta;|  val_gamma;|' ]] ||
  fail "Enter, Down and Enter, Down twice and Tab did not take the three variables in turn: $first|$second|$third"
take Down Up Return
[[ "$took" == "$first" ]] || fail "Up did not move back to the first item: $took, not $first"
complete Down
screenshot lsp_completion_down
step key Escape
popup_closed() { ! popup_shown; }
wait_for 10 popup_closed || fail "Escape did not close the completion popup"
# With the popup closed, Enter is a new line again.
step key Return
step type "0;"
step key ctrl+s
wait_for 10 grep -q '^  0;$' "$c/app/main.c" || fail "the lines were not saved: $(cat "$c/app/main.c")"
[[ "$(sed -n 9,10p "$c/app/main.c" | tr '\n' '|')" == '  val_|  0;|' ]] ||
  fail "Escape inserted something: $(sed -n 9,10p "$c/app/main.c" | tr '\n' '|')"

# Turned on before a C file is open, so before clangd has started, they
# come once it has (a state of its own: no tab comes back).
close_app
XDG_STATE_HOME="$work/state_again" PATH="$work/bin:/usr/bin:/bin" start_app "$c/app"
toggle_hints
open_main_c
wait_for 30 hint_shown || fail "inlay hints turned on before clangd started never showed"
screenshot lsp_inlay_hints_early

close_app
passed

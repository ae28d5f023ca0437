#!/usr/bin/env bash
# The editor's language features with the real clangd on a small C program
# of two files: F12 on a call opens the other file at the definition and
# Alt+Left comes back, Ctrl+Space after "pri" offers printf, the pointer
# resting on a function shows its signature, Shift+F12 lists the
# references, F2 renames the function in both files on disk, Ctrl+. applies
# clangd's fix for a missing semicolon, and "(" shows the signature.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
command -v clangd >/dev/null || fail "clangd is not installed (scripts/setup.sh installs it)"

private_home "$work"
c_project "$work/cproj"

start_xvfb
cd "$work"
start_app "$c/app"
open_main_c
# clangd reads the database and indexes lib/helper.c in the background.
sleep 5

# F12 on the call: helper.c opens with the caret on the definition's name.
step click $call_x $call_y
step key F12
sleep 2
mark_and_undo X "$c/lib/helper.c" '^int Xhelper(int value)' "F12 did not put the caret on the definition in helper.c"
# Ctrl+click on the call goes there too (helper.c's tab comes forward).
step key alt+Left
step ctrlclick $call_x $call_y
sleep 2
mark_and_undo Z "$c/lib/helper.c" '^int Zhelper(int value)' "Ctrl+click did not go to the definition"
# Alt+Left: back in main.c where the definition was asked for.
step key alt+Left
mark_and_undo Y "$c/app/main.c" 'twice = Yhelper(21);' "Alt+Left did not come back to the call"
# helper.c's tab goes (Ctrl+Tab shows it, Ctrl+W closes it).
step key ctrl+Tab
step key ctrl+w

# Ctrl+Space after "pri": printf is offered first; Enter takes it, with
# its parameters as the selected placeholder that typing replaces.
step click 600 306
step key End
step key Return
step type "pri"
step key ctrl+space
sleep 1
screenshot lsp_completion
step key Return
step type '"ok'
step key End
step type ";"
step key ctrl+s
wait_for 10 grep -q '^  printf("ok");$' "$c/app/main.c" ||
  fail "completion did not write printf: $(cat "$c/app/main.c")"

# The pointer resting on the call shows the signature in a tooltip.
step move 900 400
"$X11_TOOL" shot "$work/before_hover.ppm"
step move 342 $call_y
sleep 1.5
screenshot lsp_hover
"$X11_TOOL" shot "$work/hover.ppm"
changed=$(pamarith -difference <(pamcut 330 298 200 120 "$work/before_hover.ppm") \
  <(pamcut 330 298 200 120 "$work/hover.ppm") | pamsumm -sum -brief)
(( ${changed%.*} > 100000 )) || fail "no tooltip appeared under the pointer"

# Shift+F12: the references view lists the declaration and the call.
step move 900 400
step click $call_x $call_y
"$X11_TOOL" shot "$work/before_references.ppm"
step key shift+F12
sleep 2
screenshot lsp_references
"$X11_TOOL" shot "$work/references.ppm"
changed=$(pamarith -difference <(pamcut 208 600 800 150 "$work/before_references.ppm") \
  <(pamcut 208 600 800 150 "$work/references.ppm") | pamsumm -sum -brief)
(( ${changed%.*} > 100000 )) || fail "the references view did not show"

# F2: a field at the symbol; Enter renames it in main.c (its tab, saved
# with Ctrl+S) and in helper.c (closed, written on disk).
step click $call_x $call_y
step key F2
screenshot lsp_rename_field
step type "assist"
step key Return
sleep 2
screenshot lsp_rename
step key ctrl+s
wait_for 10 grep -q '^int assist(int value) { return value \* 2; }$' "$c/lib/helper.c" ||
  fail "helper.c was not renamed on disk: $(cat "$c/lib/helper.c")"
wait_for 10 grep -q 'twice = assist(21);' "$c/app/main.c" || fail "main.c was not renamed: $(cat "$c/app/main.c")"
grep -q helper "$c/app/main.c" "$c/lib/helper.c" && fail "the old name is left: $(cat "$c/app/main.c" "$c/lib/helper.c")"

# Ctrl+. on the line of clangd's error for a missing ";" (it marks the next
# statement) offers its fix; Enter takes it.
step click 600 320
step key End
step key Return
step type 'int q = 1'
step key Down
sleep 3
step key ctrl+period
sleep 1
screenshot lsp_quick_fix
step key Return
step key ctrl+s
wait_for 10 grep -q '^  int q = 1;$' "$c/app/main.c" || fail "the quick fix was not applied: $(cat "$c/app/main.c")"
step key Up

# "(" after a function's name shows its signature above the caret.
step key End
step key Return
"$X11_TOOL" shot "$work/before_signature.ppm"
step type "assist("
sleep 1.5
screenshot lsp_signature
"$X11_TOOL" shot "$work/signature.ppm"
changed=$(pamarith -difference <(pamcut 237 300 300 34 "$work/before_signature.ppm") \
  <(pamcut 237 300 300 34 "$work/signature.ppm") | pamsumm -sum -brief)
(( ${changed%.*} > 100000 )) || fail "no signature help above the call"
step type "2"
step key End
step type ";"
step key ctrl+s
wait_for 10 grep -q '^  assist(2);$' "$c/app/main.c" || fail "the call was not written: $(cat "$c/app/main.c")"

close_app
passed

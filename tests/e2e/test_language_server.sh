#!/usr/bin/env bash
# The real clangd in the real window, on a C project of two files and a
# header: opening main.c starts clangd, and the undeclared identifier it
# uses shows in Problems without any build, as clangd's; a click on the row
# puts the caret on the identifier. Skipped when this machine has no clangd.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

found_or_skip real_clangd clangd clangd-14

private_home "$work"
mkdir -p "$work/bin" "$work/cproj"
project="$work/cproj"
main_c="$project/main.c"
printf 'int twice(int x);\n' >"$project/util.h"
printf '#include "util.h"\nint twice(int x) { return 2 * x; }\n' >"$project/util.c"
printf '#include "util.h"\nint main(void) {\n  return twice(undeclared_thing);\n}\n' >"$main_c"

# The real clangd, its own log kept aside to show what it published.
logging_clangd "$real_clangd" "$work/bin" "$work/clangd.log"

start_xvfb
cd "$work"
PATH="$work/bin:/usr/bin:/bin" start_app "$project"

# The tree's rows: the root, then its files in order (main.c first).
step click 67 71
step click 67 101
wait_for 30 grep -q 'publishDiagnostics' "$work/clangd.log" ||
  fail "clangd published nothing: $(tail -5 "$work/clangd.log" 2>/dev/null)"
sleep 1
screenshot language_server_1_opened

# Positions in the 1280x800 window: the bottom panel's "⚠️ Problems" tab,
# which the finding marks but does not bring to the front, then its first row.
problems_tab=(345 576)
step click "${problems_tab[@]}"
sleep 0.5
screenshot language_server_2_problems
# The row is clangd's, found without a build: its click opens the place.
first_problem=(400 640)
step click "${first_problem[@]}"
step type "/*MARK*/"
step key ctrl+s
wait_for 10 grep -q 'MARK' "$main_c" || fail "typing after the click did not reach main.c"
marked=$(grep -n 'MARK' "$main_c")
[[ "$marked" == "3:  return twice(/*MARK*/undeclared_thing);" ]] || fail "the caret was not at line 3, column 16: $marked"
# The edit and the save reach clangd, which publishes again.
wait_for 10 grep -q 'textDocument/didChange' "$work/clangd.log" || fail "the edit never reached clangd"
wait_for 10 grep -q 'textDocument/didSave' "$work/clangd.log" || fail "the save never reached clangd"
published() { (($(grep -c 'publishDiagnostics' "$work/clangd.log") >= 2)); }
wait_for 10 published || fail "clangd did not publish after the edit"
sleep 1
screenshot language_server_3_edited
language_tab=(643 576)
step click "${language_tab[@]}"
sleep 0.5
screenshot language_server_4_log

close_app
passed

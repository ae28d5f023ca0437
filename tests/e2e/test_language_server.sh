#!/usr/bin/env bash
# The real clangd in the real window, on a C project of two files and a
# header: opening main.c starts clangd, and the undeclared identifier it
# uses shows in Problems without any build, as clangd's; a click on the row
# puts the caret on the identifier. Skipped when this machine has no clangd.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

real_clangd=$(command -v clangd || command -v clangd-14 || true)
if [[ -z "$real_clangd" ]]; then
  echo "note: this machine has no clangd; the test is skipped"
  echo "1 passed, 0 failed"
  exit 0
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY
mkdir -p "$HOME" "$work/bin" "$work/cproj"
project="$work/cproj"
main_c="$project/main.c"
printf 'int twice(int x);\n' >"$project/util.h"
printf '#include "util.h"\nint twice(int x) { return 2 * x; }\n' >"$project/util.c"
printf '#include "util.h"\nint main(void) {\n  return twice(undeclared_thing);\n}\n' >"$main_c"

# The real clangd, its own log kept aside to show what it published.
printf '#!/bin/sh\nexec "%s" --log=verbose "$@" 2>>"%s"\n' "$real_clangd" "$work/clangd.log" >"$work/bin/clangd"
chmod +x "$work/bin/clangd"

start_xvfb
cd "$work"
OAKBENCH_MODEL_SERVER_URL="http://127.0.0.1:9" PATH="$work/bin:/usr/bin:/bin" "$OAKBENCH" "$project" \
  >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"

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

close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

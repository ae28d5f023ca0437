#!/usr/bin/env bash
# Hot exit in the real program: unsaved edits are backed up after a pause,
# survive kill -9, and the next start offers them back; a file changed by
# another program while its tab has edits shows the changed-on-disk bar.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

private_project "$work"
backups="$work/state/oakbench/backups"

start_xvfb
cd "$work"
launch() { PATH="/usr/bin:/bin" start_app "$project"; }
backed_up() { grep -rqs "unsaved words" "$backups"; }

launch
# The tree's rows (root, src, main.rs), then the first line of the editor.
step click 67 71
step click 67 101
step click 92 131
step click 600 300
step key ctrl+Home
step type "// unsaved words"
wait_for 10 backed_up || fail "no backup of the unsaved edits under $backups"

# Another program changes the file under the edited tab.
printf 'fn main() { /* theirs */ }\n' >"$main_rs"
sleep 1.5
screenshot hot_exit_1_changed_on_disk

kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
backed_up || fail "kill -9 took the backup with it"

launch
sleep 1
screenshot hot_exit_2_offer
step click 475 437
sleep 1
screenshot hot_exit_3_restored
# The restored tab holds the unsaved text; saving it writes that text.
step click 600 300
step key ctrl+s
wait_for 10 grep -q "unsaved words" "$main_rs" || fail "the restored edits were not saved: $(cat "$main_rs")"

close_app
[[ -z "$(ls -A "$backups")" ]] || fail "a clean close left backups: $(ls -R "$backups")"
passed

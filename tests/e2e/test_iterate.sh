#!/usr/bin/env bash
# Iterating on a program in the real window against the example server in
# its OpenAI-compatible demo mode: a prompt writes a multi-line src/main.rs
# that the open tab shows line by line, a follow-up prompt edits that
# program, Ctrl+Z in the tab brings back the previous one, and "⏹ Stop"
# ends a generation mid-stream without touching the file.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

private_project "$work"

# Pieces of 24 bytes every 60 ms: an answer streams for about five seconds.
start_server --demo --protocol openai --piece-delay-ms 60 --record "$work/requests.jsonl"

start_xvfb
cd "$work"
OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai \
  OAKBENCH_MODEL=oakbench-demo PATH="/usr/bin:/bin" start_app "$project"

# Positions in the 1280x800 window: the prompt field (at the top of the
# central panel, tab or no tab), the tree's rows (root, src, main.rs), a
# line of the editor, the "▶ Run" menu and its "⏹ Stop".
ask() {
  step click "$@"
  step key ctrl+a
}

ask 600 71
step type "Blink the LED on pin 22"
step key Return
wait_for 15 grep -q 'delay.delay_ms(500);' "$main_rs" || fail "the blink program did not arrive: $(cat "$main_rs")"
(($(wc -l <"$main_rs") > 40)) || fail "src/main.rs lost its line breaks: $(cat "$main_rs")"
step click 67 71
step click 67 101
step click 92 131
screenshot iterate_1_program

ask 620 71
step type "make it blink twice as fast"
step key Return
wait_for 15 grep -q 'delay.delay_ms(250);' "$main_rs" || fail "the follow-up did not edit the program: $(cat "$main_rs")"
grep -q 'delay_ms(500)' "$main_rs" && fail "the edit left a 500 ms delay"
(($(wc -l <"$work/requests.jsonl") == 2)) || fail "expected two requests: $(cat "$work/requests.jsonl")"
tail -n 1 "$work/requests.jsonl" | grep -q 'The current src/main.rs:' || fail "the follow-up carried no program"
sleep 1
screenshot iterate_2_edited

# Ctrl+Z in the tab, then saving it, puts the previous program back on disk.
step click 600 300
step key ctrl+z
screenshot iterate_3_undone
step key ctrl+s
wait_for 10 grep -q 'delay.delay_ms(500);' "$main_rs" || fail "Ctrl+Z did not bring back the previous program"
before=$(sha256sum <"$main_rs")

ask 620 71
# Answered with the program edited (1000 ms delays).
step type "make it blink slower"
step key Return
step click 163 12
screenshot iterate_4_run_menu
step click 180 84
sleep 4
screenshot iterate_4_stopped
[[ "$(sha256sum <"$main_rs")" == "$before" ]] || fail "the stopped generation changed src/main.rs: $(cat "$main_rs")"
(($(wc -l <"$work/requests.jsonl") == 3)) || fail "expected three requests: $(cat "$work/requests.jsonl")"

close_app
passed

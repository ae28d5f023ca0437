#!/usr/bin/env bash
# The Serial view in the real window against a socat pseudo-terminal pair:
# the window opens one end (setting serial_port), the test holds the other.
# Lines the test writes show in the view (saved through 💾 Save to prove
# it), a line typed into the send field reaches the other end with LF, and
# socat going away and coming back is followed.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
command -v socat >/dev/null || fail "socat is not installed (scripts/setup.sh installs it)"
private_project "$work"

socat_pid=""
start_socat() {
  socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" &
  socat_pid=$!
  wait_for 10 test -e "$work/b" || fail "socat made no pseudo-terminals"
}
cleanup() {
  [[ -n "$socat_pid" ]] && kill "$socat_pid" 2>/dev/null || true
  [[ -n "${reader_pid:-}" ]] && kill "$reader_pid" 2>/dev/null || true
  end_test
}
ON_EXIT=cleanup
trap cleanup EXIT
start_socat

start_xvfb
OAKBENCH_SERIAL_PORT="$work/a" "$OAKBENCH" "$project" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"

# Positions in the 1280x800 window: the bottom panel's "🔌 Serial" tab, its
# "💾 Save" button and the send field.
serial_tab=(420 576)
save_button=(620 636)
send_field=(540 756)

# The view connects to serial_port the first time it is shown.
step click "${serial_tab[@]}"
# What the other end receives, from here on.
cat "$work/b" >"$work/received" &
reader_pid=$!
printf 'Hello from the board\r\ntemp=21.5 \xff\r\n' >"$work/b"
sleep 0.5
screenshot serial_1_received

step click "${save_button[@]}"
step key Return
saved="$project/serial.log"
wait_for 5 test -s "$saved" || fail "Save wrote no $saved"
grep -qxF "🔌 Connected to $work/a at 115200 baud (8N1)" "$saved" || fail "no connection line in: $(cat "$saved")"
grep -qxF "Hello from the board" "$saved" || fail "the board's line is missing from: $(cat "$saved")"
# A byte that is not UTF-8 shows as U+FFFD.
grep -qxF "temp=21.5 �" "$saved" || fail "the bad byte is not U+FFFD in: $(cat "$saved")"

step click "${send_field[@]}"
step type "led on"
step key Return
wait_for 5 grep -qx "led on" "$work/received" || fail "the sent line did not arrive: $(od -c "$work/received")"
[[ "$(od -An -c "$work/received" | tr -s ' ')" == " l e d o n \n" ]] || fail "not exactly 'led on' LF: $(od -c "$work/received")"

# The device goes away, and comes back.
kill "$reader_pid"; reader_pid=""
kill "$socat_pid"; wait "$socat_pid" 2>/dev/null || true; socat_pid=""
sleep 1
screenshot serial_2_went_away
start_socat
sleep 1
printf 'back again\n' >"$work/b"
sleep 0.5
rm -f "$saved"
step click "${save_button[@]}"
step key Return
wait_for 5 test -s "$saved" || fail "Save wrote nothing the second time"
grep -qxF "⚠️ $work/a went away; waiting for it…" "$saved" || fail "no went-away line in: $(cat "$saved")"
grep -qxF "🔌 $work/a is back" "$saved" || fail "no is-back line in: $(cat "$saved")"
grep -qxF "back again" "$saved" || fail "nothing read after it came back: $(cat "$saved")"
screenshot serial_3_back

close_app
passed

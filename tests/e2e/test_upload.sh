#!/usr/bin/env bash
# ⬆️ Upload to Board in the real window, on a real release build for the
# board with the tool chain of the tests: Ctrl+U builds, the flash command
# (a small script) gets exactly the built ELF, copies it and makes the board
# "print" on a socat pseudo-terminal, and the Serial view, connected after
# the flash, shows that line.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

source "$(dirname "$0")/board_lib.sh"
command -v socat >/dev/null || fail "socat is not installed (scripts/setup.sh installs it)"
private_board_home
project="$work/blinky"
new_project "$project" '    board_rt::println!("blinky");
    board_rt::exit(0)'

socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" &
socat_pid=$!
cleanup() {
  kill "$socat_pid" 2>/dev/null || true
  end_test
}
ON_EXIT=cleanup
trap cleanup EXIT
wait_for 10 test -e "$work/b" || fail "socat made no pseudo-terminals"

# The flashing tool: copies the program it is given and, a moment later,
# the board says hello on its UART.
{
  echo '#!/bin/sh'
  echo "cp \"\$1\" '$work/flashed.elf'"
  echo 'echo "flashing $(wc -c <"$1") bytes"'
  echo "(sleep 1; printf 'hello from blinky\\r\\n' >'$work/b') >/dev/null 2>&1 &"
} >"$work/bin/flash"
chmod +x "$work/bin/flash"

start_xvfb
OAKBENCH_SERIAL_PORT="$work/a" OAKBENCH_FLASH_COMMAND="[\"$work/bin/flash\", \"{elf}\"]" \
  PATH="$toolchain/bin:/usr/bin:/bin" CARGO_TARGET_DIR="$work/target" "$OAKBENCH" "$project" \
  >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"

# Positions in the 1280x800 window: the "🔌 Serial" tab (after Output,
# Problems and History: the build's result shows Problems) and its "💾 Save".
serial_tab=(523 576)
save_button=(620 636)

step key ctrl+u
wait_for 240 test -s "$work/flashed.elf" || fail "the flash command was not run: $(cat "$work/stderr")"
elf="$work/target/riscv64imac-unknown-none-elf/release/blinky"
cmp -s "$elf" "$work/flashed.elf" || fail "the flash command was not given the built release ELF"
sleep 2
step click "${serial_tab[@]}"
screenshot upload_1_serial
step click "${save_button[@]}"
step key Return
saved="$project/serial.log"
wait_for 5 test -s "$saved" || fail "Save wrote no $saved"
grep -qxF "🔌 Connected to $work/a at 115200 baud (8N1)" "$saved" || fail "the view did not connect: $(cat "$saved")"
grep -qxF "hello from blinky" "$saved" || fail "the board's line is not in the view: $(cat "$saved")"

close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

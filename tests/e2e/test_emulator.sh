#!/usr/bin/env bash
# 🧪 Run in Emulator in the real window, with the board tool chain of the
# tests and the real QEMU: a program that prints over the UART and exits
# through the virt machine's test device shows its line and "✅ The program
# ended (exit 0)" in the Serial view (saved through 💾 Save to prove it); a
# program that loops for ever runs until ▶ Run → ⏹ Stop, after which no
# QEMU is left.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

source "$(dirname "$0")/board_lib.sh"
command -v qemu-system-riscv64 >/dev/null || fail "QEMU is not installed (scripts/setup.sh installs it)"
private_board_home
unset OAKBENCH_EMULATOR_COMMAND

# Positions in the 1280x800 window: the "▶ Run" menu, its "🧪 Run in
# Emulator" and "⏹ Stop", and the Serial view's "💾 Save", which the run
# brings to the front.
run_menu=(163 12)
run_in_emulator=(215 222)
stop_item=(175 84)
save_button=(620 636)

emulate() {
  PATH="$toolchain/bin:/usr/bin:/bin" "$OAKBENCH" "$1" >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  window_up "$work"
  step click "${run_menu[@]}"
  step click "${run_in_emulator[@]}"
}

# The Serial view's text, saved by its 💾 Save into the project folder.
save_serial() {
  rm -f "$1/serial.log"
  step click "${save_button[@]}"
  step key Return
  wait_for 3 test -s "$1/serial.log"
}
# until_saved DIR LINE TRIES: saves every second until the view holds LINE.
until_saved() {
  for _ in $(seq 1 "$3"); do
    save_serial "$1" && grep -qxF "$2" "$1/serial.log" && return 0
    sleep 1
  done
  screenshot "emulator_failed_$(basename "$1")"
  return 1
}

start_xvfb

project="$work/greeting"
new_project "$project" '    let mut sum = 0u32;
    for i in 1..=10 {
        sum += i;
    }
    board_rt::println!("emulated: sum is {}", sum);
    board_rt::exit(0)'
emulate "$project"
until_saved "$project" "✅ The program ended (exit 0)" 20 ||
  fail "the run did not end well: $(cat "$project/serial.log" 2>/dev/null)"
grep -qxF "emulated: sum is 55" "$project/serial.log" || fail "the program's line is missing: $(cat "$project/serial.log")"
screenshot emulator_1_ended
close_and_wait "$app_pid" "$work/stderr"
app_pid=""

project="$work/forever"
new_project "$project" '    board_rt::println!("looping for ever");
    loop {}'
elf="$project/target/riscv64imac-unknown-none-elf/debug/forever"
emulate "$project"
until_saved "$project" "looping for ever" 60 || fail "the looping program did not print: $(cat "$project/serial.log" 2>/dev/null)"
pgrep -f "$elf" >/dev/null || fail "no QEMU runs $elf"
screenshot emulator_2_running
step click "${run_menu[@]}"
step click "${stop_item[@]}"
until_saved "$project" "⏹ The program was stopped" 5 || fail "Stop did not end the run: $(cat "$project/serial.log")"
! pgrep -f "$elf" >/dev/null || fail "QEMU is still running $elf: $(pgrep -af "$elf")"
screenshot emulator_3_stopped
close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

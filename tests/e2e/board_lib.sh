# Shared by the whole-program tests of Run & Fix on real builds for the
# board: a board project on the stand-in runtime, scripted answers, cargo
# behind a wrapper that notes each build's exit status, and the window
# started with a prompt sent by Ctrl+Enter. Source after lib.sh and
# begin_test; uses $work.

toolchain=${BOARD_TOOLCHAIN:?BOARD_TOOLCHAIN must name the board tool chain folder}
[[ -x "$toolchain/bin/cargo" ]] || fail "the board tool chain is not built in $toolchain"
runtime=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../fixtures/board_rt")

# private_board_home: a home, settings and state of the test's own.
private_board_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  unset OAKBENCH_SETTINGS_FILE OAKBENCH_API_KEY CARGO_HOME
  mkdir -p "$HOME" "$work/bin"
}

# new_project FOLDER: a board project that takes the stand-in runtime (its
# own manifest, which the loop's saves leave alone).
new_project() {
  mkdir -p "$1/src"
  cat >"$1/Cargo.toml" <<MANIFEST
[package]
name = "blinky"
version = "0.1.0"
edition = "2021"

[dependencies]
board_rt = { path = "$runtime" }

[[bin]]
name = "blinky"
test = false
bench = false
MANIFEST
}

# program EXPRESSION: a firmware that prints EXPRESSION over the UART.
program() {
  printf '#![no_std]\n#![no_main]\n\nboard_rt::entry!(start);\n\nfn start() -> ! {\n    board_rt::println!("%s", %s);\n    board_rt::exit(0)\n}\n' "{}" "$1"
}

# answer FILE EXPRESSION: a model's answer holding program EXPRESSION.
answer() {
  { echo "Here it is:"; echo '```rust'; program "$2"; echo '```'; } >"$1"
}

# wrap_cargo CARGO [BEFORE]: $work/bin/cargo runs CARGO and appends its exit
# status to $work/cargo.statuses; BEFORE, when given, is shell text run
# first, with $n the build's number. The setup check's questions (cargo
# --version, cargo generate --version) pass straight through, uncounted.
wrap_cargo() {
  cat >"$work/bin/cargo" <<WRAPPER
#!/bin/sh
case "\$1" in build|run) ;; *) exec "$1" "\$@" ;; esac
n=\$(( \$(cat "$work/cargo.count" 2>/dev/null || echo 0) + 1 ))
echo "\$n" >"$work/cargo.count"
${2:-}
"$1" "\$@"
status=\$?
echo "\$status" >>"$work/cargo.statuses"
exit \$status
WRAPPER
  chmod +x "$work/bin/cargo"
}

# run_app PROJECT CARGO_BIN_FOLDER TARGET_NAME: the window on PROJECT, with
# the example server as an OpenAI-compatible one, and a prompt sent by
# Ctrl+Enter; sets $app_pid.
run_app() {
  OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai OAKBENCH_MODEL=oakbench-demo \
    PATH="$work/bin:$2:/usr/bin:/bin" CARGO_TARGET_DIR="$work/target-$3" "$OAKBENCH" "$1" \
    >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  window_up "$work"
  # The prompt field of the central panel, at the top of the central panel, in a 1280x800 window.
  step click 600 71
  "$X11_TOOL" type "print a line on the UART" || fail "type"
  step key ctrl+Return
}

lines() { [[ -s "$1" ]] && wc -l <"$1" || echo 0; }

# Shared by the whole-program tests on real builds for the board: the board
# tool chain of the tests, a board project on the stand-in runtime and its
# programs, and for Run & Fix scripted answers, cargo behind a wrapper that
# notes each build's exit status, and the window started with a prompt sent
# by Ctrl+Enter. Source after lib.sh and begin_test; uses $work.

toolchain=$(realpath -m "${BOARD_TOOLCHAIN:?BOARD_TOOLCHAIN must name the board tool chain folder}")
[[ -x "$toolchain/bin/cargo" ]] || fail "the board tool chain is not built in $toolchain"
runtime=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../fixtures/board_rt")
templates=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../assets/templates")

# private_board_home: a home, settings and state of the test's own, cargo's
# home in it, and $work/bin for the test's own programs.
private_board_home() {
  private_home "$work"
  unset CARGO_HOME
  mkdir -p "$work/bin"
}

# new_project FOLDER [BODY]: a board project named after FOLDER whose own
# manifest takes the stand-in runtime (the loop's saves leave it alone).
# With BODY, also what a save of its src/main.rs leaves beside it: the
# board's files from the editor's templates and the program
# `board_program BODY`.
new_project() {
  local name
  name=$(basename "$1")
  mkdir -p "$1/src"
  cat >"$1/Cargo.toml" <<MANIFEST
[package]
name = "$name"
version = "0.1.0"
edition = "2021"

[dependencies]
board_rt = { path = "$runtime" }

[[bin]]
name = "$name"
test = false
bench = false
MANIFEST
  (($# >= 2)) || return 0
  mkdir -p "$1/.cargo"
  cp "$templates/memory.x" "$templates/build.rs" "$1/"
  cp "$templates/cargo-config.toml" "$1/.cargo/config.toml"
  board_program "$2" >"$1/src/main.rs"
}

# board_program BODY: a program on the stand-in runtime whose start function
# runs BODY (indented lines ending in a call that never returns).
board_program() {
  printf '#![no_std]\n#![no_main]\n\nboard_rt::entry!(start);\n\nfn start() -> ! {\n%s\n}\n' "$1"
}

# program EXPRESSION: a firmware that prints EXPRESSION over the UART.
program() {
  board_program "    board_rt::println!(\"{}\", $1);
    board_rt::exit(0)"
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

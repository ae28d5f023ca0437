#!/usr/bin/env bash
# The whole cycle in the real window: a prompt typed into the prompt bar is
# answered by the loopback model server, the code lands in src/main.rs with
# the board files around it and opens in a tab, the project tree selects
# that tab, Ctrl+S formats it, and "🔧 Build & Run Project" runs cargo in
# the project.
# cargo is a fake that records how it was run; rustfmt is the real one when
# this machine has it (else a fake), behind a wrapper that records its input.
# Then, when this machine has cargo, the real one builds and runs a host
# project from the same menu item. A screenshot is kept after every step.
source "$(dirname "$0")/lib.sh"
# Absolute, since the program is started from a folder of its own.
begin_test "$@"

# The real tool chain, found before HOME and PATH are made private.
real_cargo=$(command -v cargo || true)
real_rustfmt=$(command -v rustfmt || true)
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME="${CARGO_HOME:-$HOME/.cargo}"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
unset OAKBENCH_SETTINGS_FILE
mkdir -p "$HOME" "$work/project" "$work/bin"
project="$work/project"

code='fn main(){println!("Hello from the whole cycle");}'
printf 'Here is the program:\n```rust\n%s\n```\nIt prints a greeting.\n' "$code" >"$work/answer.txt"

# The fakes record their arguments, working directory and input.
if [[ -n "$real_rustfmt" ]]; then
  cat >"$work/bin/rustfmt" <<EOF
#!/bin/sh
/bin/cat >"$work/rustfmt.stdin"
exec "$real_rustfmt" "\$@" <"$work/rustfmt.stdin"
EOF
  formatted=$'fn main() {\n    println!("Hello from the whole cycle");\n}'
else
  echo "note: this machine has no rustfmt; saving formats with a fake one"
  cat >"$work/bin/rustfmt" <<EOF
#!/bin/sh
/bin/cat >"$work/rustfmt.stdin"
printf '// formatted\n'
/bin/cat "$work/rustfmt.stdin"
EOF
  formatted="// formatted"$'\n'"$code"
fi
# (The setup check's questions are answered without a record.)
cat >"$work/bin/cargo" <<EOF
#!/bin/sh
case "\$1" in build|run) ;; *) exit 0 ;; esac
printf '%s\n' "\$@" >"$work/cargo.args"
/bin/pwd -P >"$work/cargo.cwd"
echo "Hello from the whole cycle"
EOF
chmod +x "$work/bin/rustfmt" "$work/bin/cargo"

start_server --answer-file "$work/answer.txt" --piece-size 16 --piece-delay-ms 20 --record "$work/prompts.jsonl"

start_xvfb
cd "$work"
OAKBENCH_MODEL_SERVER_URL="$server_url" PATH="$work/bin:/usr/bin:/bin" \
  "$OAKBENCH" "$project" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"
sleep 1
screenshot cycle_1_started

# Positions in the 1280x800 window: the prompt field, the tree's rows
# (root; once it is open, folders first: .cargo and src of the board's
# files the first program brought; main.rs once src is open), the "▶ Run"
# menu and its second item.
step click 600 71
step type "Print a greeting"
step key Return
holds_code() { [[ "$(cat "$project/src/main.rs" 2>/dev/null)" == "$code" ]]; }
wait_for 10 holds_code ||
  fail "src/main.rs does not hold the code: $(cat "$project/src/main.rs" 2>&1)"
grep -q 'Print a greeting' "$work/prompts.jsonl" || fail "the server got: $(cat "$work/prompts.jsonl")"
grep -q 'It prints a greeting.' "$work/stdout" || fail "the answer was not printed on standard output"
sleep 1
screenshot cycle_2_answer

# The answer opened src/main.rs in a tab; the tree selects that tab.
step click 67 71
step click 67 131
screenshot cycle_3_tree
# The file's context menu, then Escape closes it without acting.
step rclick 92 161
screenshot cycle_3_context_menu
step key Escape
step click 92 161
screenshot cycle_4_opened

step key ctrl+s
wait_for 5 test -e "$project/memory.x" || true  # the checks below say what is missing
[[ "$(cat "$project/src/main.rs")" == "$formatted" ]] ||
  fail "src/main.rs after saving: $(cat "$project/src/main.rs")"
[[ "$(cat "$work/rustfmt.stdin" 2>/dev/null)" == "$code" ]] || fail "rustfmt was not given the tab's text"
for file in Cargo.toml README.md build.rs .cargo/config.toml calculate-memory.rhai memory.x cargo-generate.toml \
  LICENSE-MIT LICENSE-APACHE; do
  [[ -s "$project/$file" ]] || fail "saving did not write $file"
done
grep -q 'Wrote Cargo.toml to' "$work/stdout" || fail "the new manifest was not announced on standard output"
grep -q 'Left .* alone' "$work/stdout" && fail "saving left a file of the board's own alone: $(cat "$work/stdout")"
screenshot cycle_5_saved

step click 163 12
screenshot cycle_6_run_menu
step click 226 62
wait_for 10 test -s "$work/cargo.cwd" || fail "Build & Run did not run cargo"
[[ "$(cat "$work/cargo.args")" == "run" ]] || fail "cargo was run with: $(cat "$work/cargo.args")"
[[ "$(cat "$work/cargo.cwd")" == "$(cd "$project" && pwd -P)" ]] || fail "cargo ran in $(cat "$work/cargo.cwd")"
sleep 1
screenshot cycle_7_built

close_and_wait "$app_pid" "$work/stderr"
app_pid=""

if [[ -z "$real_cargo" ]]; then
  echo "note: this machine has no cargo; the step with the real one is skipped"
  echo "1 passed, 0 failed"
  exit 0
fi
# A host project, opened with no folder and nothing to restore (a state of
# its own): Build & Run finds its manifest from the working folder. The
# program leaves a mark so the test knows it ran.
host="$work/host"
host_project "$host" $'fn main() {\n    std::fs::write("ran.txt", "yes").unwrap();\n    println!("Hello from the real cargo");\n}\n'
cd "$host"
PATH="$(dirname "$real_cargo"):/usr/bin:/bin" CARGO_TARGET_DIR="$work/target" XDG_STATE_HOME="$work/host-state" \
  "$OAKBENCH" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"
step click 163 12
step click 226 62
wait_for 180 test -e "$host/ran.txt" || fail "the real cargo did not build and run the host project"
sleep 1
screenshot cycle_8_real_cargo
close_and_wait "$app_pid" "$work/stderr"
app_pid=""
echo "1 passed, 0 failed"

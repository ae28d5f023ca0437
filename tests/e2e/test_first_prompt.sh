#!/usr/bin/env bash
# A newcomer's first prompt, from an empty home: `make run` without a folder
# opens ~/OAKBENCH/Rust_Project (made for it, outside the clone), the demo
# server's answer lands in its src/main.rs together with the board's
# project files, the file opens in a tab (Ctrl+S hands that tab's text to
# rustfmt), and "🔧 Build & Run Project", named after the folder, starts
# cargo in it right away. cargo is a fake that records how it was run;
# rustfmt is the real one when this machine has it.
OAKBENCH=$1
ARTIFACTS=$3
source "$(dirname "$0")/lib.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
[[ "$OAKBENCH" -ef "$repo/build/oakbench" ]] || fail "run.sh starts build/oakbench, but the test was given $OAKBENCH"

real_rustfmt=$(command -v rustfmt || true)
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME="${CARGO_HOME:-$HOME/.cargo}"
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME OAKBENCH_SETTINGS_FILE OAKBENCH_MODEL_SERVER_URL \
  OAKBENCH_MODEL_SERVER_PROTOCOL OAKBENCH_MODEL OAKBENCH_API_KEY
mkdir -p "$HOME" "$work/bin"
project="$HOME/OAKBENCH/Rust_Project"

if [[ -n "$real_rustfmt" ]]; then
  printf '#!/bin/sh\n/bin/cat >"%s"\nexec "%s" "$@" <"%s"\n' "$work/rustfmt.stdin" "$real_rustfmt" \
    "$work/rustfmt.stdin" >"$work/bin/rustfmt"
else
  echo "note: this machine has no rustfmt; saving formats with a stand-in that changes nothing"
  printf '#!/bin/sh\n/bin/cat >"%s"\n/bin/cat "%s"\n' "$work/rustfmt.stdin" "$work/rustfmt.stdin" >"$work/bin/rustfmt"
fi
# (The setup check's questions are answered without a record.)
printf '#!/bin/sh\ncase "$1" in build|run) ;; *) exit 0 ;; esac\nprintf "%%s\\n" "$@" >"%s"\n/bin/pwd -P >"%s"\necho "Compiling test1_gpio"\n' \
  "$work/cargo.args" "$work/cargo.cwd" >"$work/bin/cargo"
chmod +x "$work/bin/rustfmt" "$work/bin/cargo"

start_xvfb
trap 'rm -rf "$work"; stop_xvfb' EXIT
touch "$work/started"
PATH="$work/bin:/usr/bin:/bin" bash "$repo/scripts/run.sh" >"$work/stdout" 2>"$work/stderr" &
pid=$!
window_up "$work"
[[ -d "$project" ]] || fail "run.sh did not make $project"
grep -q "^run: project folder $project\$" "$work/stdout" || fail "run.sh did not say where the project is: $(cat "$work/stdout")"
sleep 1
screenshot first_prompt_1_started

# The prompt field, in the 1280x800 window.
step click 600 71
step type "Blink an LED on the board"
step key Return
wait_for 15 test -s "$project/src/main.rs" || fail "no src/main.rs in $project: $(cat "$work/stderr")"
wait_for 5 test -s "$project/LICENSE-APACHE" || true  # the checks below say what is missing
for file in Cargo.toml README.md build.rs .cargo/config.toml calculate-memory.rhai memory.x cargo-generate.toml \
  LICENSE-MIT LICENSE-APACHE; do
  [[ -s "$project/$file" ]] || fail "the first generation did not write $file"
done
grep -q 'embedded-hal' "$project/Cargo.toml" || fail "a blink prompt gets the board's blink manifest: $(cat "$project/Cargo.toml")"
[[ -z "$(find "$repo" -path "$repo/build*" -prune -o -name main.rs -newer "$work/started" -print)" ]] ||
  fail "generated code landed in the clone"
sleep 1
screenshot first_prompt_2_answer

# The generated file is in the active tab: saving hands its text to rustfmt.
generated=$(cat "$project/src/main.rs")
step key ctrl+s
wait_for 5 test -e "$work/rustfmt.stdin" || fail "Ctrl+S saved no tab: none was opened for src/main.rs"
[[ "$(cat "$work/rustfmt.stdin")" == "$generated" ]] || fail "the active tab does not hold the generated program"

# ▶ Run, then its second item, "🔧 Build & Run Project (Rust_Project)".
step click 163 12
screenshot first_prompt_3_run_menu
step click 226 62
wait_for 10 test -s "$work/cargo.cwd" || fail "Build & Run did not start cargo: $(cat "$work/stdout")"
[[ "$(cat "$work/cargo.cwd")" == "$(cd "$project" && pwd -P)" ]] || fail "cargo ran in $(cat "$work/cargo.cwd")"
[[ "$(cat "$work/cargo.args")" == $'build\n--release' ]] || fail "cargo was run with: $(cat "$work/cargo.args")"
grep -q 'No Cargo.toml' "$work/stdout" "$work/stderr" && fail "the build looked for a manifest in vain"
sleep 1
screenshot first_prompt_4_built

close_and_wait "$pid" "$work/stderr"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# Compiler errors in the real window: the real cargo builds a host project
# whose src/main.rs uses an undefined value, the error shows in the Problems
# view, a click on its row opens the file with the caret on the error, and
# "🩹 Fix with Model" sends the error and the program to the example server
# (OpenAI-compatible demo mode), whose answer lands in src/main.rs as an edit
# that Ctrl+Z takes back. Skipped when this machine has no cargo.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

found_or_skip real_cargo cargo
keep_rust_toolchain
private_home "$work"
mkdir -p "$work/bin"

# A host project (no target set). The error sits on line 39, below the first
# screen of the editor, so opening it must scroll.
host="$work/host"
main_rs="$host/src/main.rs"
host_project "$host"
{
  for n in $(seq 1 36); do echo "// Line $n keeps the error below the first screen."; done
  printf 'fn main() {\n    let base = 40;\n    let total = base + missing_value;\n    println!("{total}");\n}\n'
} >"$main_rs"
error_line=39
error_prefix='    let total = base + '

# The real cargo, behind a wrapper that says when a build has finished (the
# setup check's questions pass straight through).
cat >"$work/bin/cargo" <<EOF
#!/bin/sh
case "\$1" in build|run) ;; *) exec "$real_cargo" "\$@" ;; esac
"$real_cargo" "\$@"
status=\$?
echo "\$status" >"$work/cargo.status"
exit \$status
EOF
chmod +x "$work/bin/cargo"

start_server --demo --protocol openai --record "$work/requests.jsonl"

start_xvfb
cd "$host"
OAKBENCH_MODEL_SERVER_URL="$server_url" OAKBENCH_MODEL_SERVER_PROTOCOL=openai \
  OAKBENCH_MODEL=oakbench-demo PATH="$work/bin:$(dirname "$real_cargo"):/usr/bin:/bin" \
  CARGO_TARGET_DIR="$work/target" start_app "$host"

# Positions in the 1280x800 window: the "▶ Run" menu and its "🔧 Build & Run
# Project", then, once the build has finished, "🩹 Fix with Model" and the
# first row of the Problems view, whose tab the failed build brings to the
# front, and a line of the editor.
fix_button=(460 606)
first_problem=(500 640)

# The Problems view shows once the build has finished: the blue of the
# "🩹 Fix with Model" button replaces the dark grey of the log's heading.
problems_shown() {
  "$X11_TOOL" shot "$work/probe.ppm" || fail "screenshot"
  local brightness
  brightness=$(pamcut "$((fix_button[0] - 60))" 598 120 16 "$work/probe.ppm" | pamsumm -mean -brief)
  (( ${brightness%.*} > 70 ))
}

step click 163 12
step click 226 62
wait_for 180 test -s "$work/cargo.status" || fail "Build & Run did not run the real cargo"
[[ "$(cat "$work/cargo.status")" != 0 ]] || fail "the project with an error built"
wait_for 10 problems_shown || fail "no Problems view after the failed build"
screenshot problems_1_listed

step click "${first_problem[@]}"
screenshot problems_2_opened
# Where the caret is shows in what typing does: the click hands the
# keyboard to the editor, at the problem's place.
step type "/*MARK*/"
step key ctrl+s
wait_for 10 grep -q 'MARK' "$main_rs" || fail "typing after opening the problem did not reach src/main.rs"
marked=$(grep -n 'MARK' "$main_rs")
[[ "$marked" == "$error_line:$error_prefix/*MARK*/"* ]] ||
  fail "the caret was not at line $error_line, column 24: $marked"
screenshot problems_3_caret

step click "${fix_button[@]}"
wait_for 10 test -s "$work/requests.jsonl" || fail "🩹 Fix with Model sent no request"
(($(wc -l <"$work/requests.jsonl") == 1)) || fail "expected one request: $(cat "$work/requests.jsonl")"
request=$(cat "$work/requests.jsonl")
for part in '"path":"/v1/chat/completions"' 'error[E0425]: cannot find value `missing_value` in this scope' \
  "src/main.rs:$error_line:24" 'let total = base + /*MARK*/missing_value;' 'println!(\"{total}\");'; do
  [[ "$request" == *"$part"* ]] || fail "the request lacks $part: $request"
done
# The demo answer replaces the program, as one edit of the open tab.
wait_for 15 grep -q 'demo server' "$main_rs" || fail "the fix did not land in src/main.rs: $(cat "$main_rs")"
sleep 1
screenshot problems_4_fixed
step click 600 300
step key ctrl+z
step key ctrl+s
wait_for 10 grep -q 'MARK' "$main_rs" || fail "Ctrl+Z did not bring back the program before the fix: $(cat "$main_rs")"

close_app
passed

#!/usr/bin/env bash
# Settings changed in the real window: with only model_server_url in
# settings.toml and a server that speaks the OpenAI-compatible protocol,
# "🔌 Test connection" says so and "Use openai" writes the protocol and the
# server's model into the file, its comments and unknown keys kept; the
# next prompt, in the same run, is answered; unticking Dark Theme is kept
# in the file too.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

private_project "$work"
start_server --demo --protocol openai
settings="$XDG_CONFIG_HOME/oakbench/settings.toml"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<TOML
# The lab's model server
model_server_url = "$server_url"  # the big box
[notes]
owner = "me"
TOML

start_xvfb
cd "$work"
PATH="/usr/bin:/bin" "$OAKBENCH" "$project" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"

# Positions in the 1280x800 window: "⚙️ Change Settings..." at the top of
# the right panel; in the Settings window (780x600, centred) "🔌 Test
# connection" under the URL, then "Use openai" under the findings, and the
# window's close box; the prompt field; "Dark Theme".
step click 1120 72
screenshot settings_1_window
step click 546 244
sleep 1
screenshot settings_2_tested
step click 519 415
sleep 0.5
screenshot settings_3_switched

grep -q '^model_server_protocol = "openai"$' "$settings" || fail "the protocol was not written: $(cat "$settings")"
grep -q '^model = "oakbench-demo"$' "$settings" || fail "the server's model was not written: $(cat "$settings")"
grep -q '^# The lab.s model server$' "$settings" || fail "the comment went: $(cat "$settings")"
grep -q "^model_server_url = \"$server_url\"  # the big box$" "$settings" || fail "the URL line changed: $(cat "$settings")"
grep -q '^owner = "me"$' "$settings" || fail "the table went: $(cat "$settings")"
# New lines go with the other top-level settings, above the table.
[[ "$(grep -n '^\[notes\]' "$settings" | cut -d: -f1)" -gt "$(grep -n '^model = ' "$settings" | cut -d: -f1)" ]] ||
  fail "a setting landed in the table: $(cat "$settings")"

step click 1015 121
step click 600 71
step type "Blink the LED on pin 22"
step key Return
wait_for 15 grep -q 'delay_ms' "$main_rs" || fail "the prompt was not answered in the same run: $(cat "$main_rs"; tail -5 "$work/stderr")"

step click 1060 101
grep -q '^theme = "light"$' "$settings" || fail "the theme was not kept: $(cat "$settings")"
screenshot settings_4_light

close_app
passed

#!/usr/bin/env bash
# The window remembers: a restart brings back both open folders (the second
# one added through the platform's folder picker), three tabs with their
# carets, the active tab, the window's size and a panel dragged wider.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

private_project "$work"
# Only files the test opens, so that the tree's rows do not depend on the
# order in which the folder lists its entries.
rm -rf "$project/src"
second="$work/second"
mkdir -p "$second" "$work/bin"
for file in "$project/a.txt" "$project/c.txt" "$second/b.txt"; do printf 'one\ntwo\nthree\n' >"$file"; done
# The platform's picker, as zenity answers when the user chose $second.
printf '#!/bin/sh\nprintf "%%s\\n" "%s"\n' "$second" >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
state="$work/state/oakbench/window.json"

start_xvfb
cd "$work"
launch() { PATH="$work/bin:/usr/bin:/bin" start_app "$project"; }
# brightness X Y: of one pixel of a fresh screenshot.
brightness() {
  "$X11_TOOL" shot "$work/probe.ppm" || fail "screenshot"
  local mean
  mean=$(pamcut "$1" "$2" 1 1 "$work/probe.ppm" | pamsumm -mean -brief)
  echo "${mean%.*}"
}

launch
# "📁 File", "📂 Open Folder"; the menu stays open after the picker.
step click 35 12
step click 75 84
step key Escape
# Rows of the tree in the 1280x800 window: project, its two files (a.txt
# and c.txt, in the folder's own order), then the second folder and its
# b.txt. Each tab's caret is put somewhere else: the start of line 2, the
# very end, the end of line 3.
step click 67 71
step click 50 101
step click 600 300
step key ctrl+Home
step key Down
step click 50 131
step click 600 300
step key ctrl+End
step click 67 161
step click 50 191
step click 600 300
step key ctrl+Home
step key Down
step key Down
step key End
# The tree's right edge, from 200 to 300, and a smaller window.
step drag 200 450 300 450
step resize OAKBENCH 1100 720
sleep 1.5
screenshot window_memory_1_before
close_app
[[ -s "$state" ]] || fail "no state file at $state"

launch
sleep 1
screenshot window_memory_2_restored
read -r width height _ < <("$X11_TOOL" geometry OAKBENCH)
[[ "$width $height" == "1100 720" ]] || fail "the window came back ${width}x$height, not 1100x720"
# The tree's edge is a lighter line where it was dragged to.
(($(brightness 299 450) > 45 || $(brightness 300 450) > 45)) || fail "the tree's edge is not at 300"
(($(brightness 200 450) < 40)) || fail "the tree's edge is still at 200"
# Both roots, collapsed: project, then second.
(($(brightness 150 101) > 40)) || fail "the second folder is not in the tree"

# Typing lands at each tab's caret: b.txt is active, then Ctrl+Tab walks
# to the first tab opened and to the second.
step type "#"
step key ctrl+s
step key ctrl+Tab
step type "#"
step key ctrl+s
step key ctrl+Tab
step type "#"
step key ctrl+s
holds() { [[ "$(cat "$1")" == "$(printf "$2")" ]]; }
shown() { tr '\n' '|' <"$1"; }
holds "$second/b.txt" 'one\ntwo\nthree#' || fail "b.txt holds $(shown "$second/b.txt")"
{ holds "$project/a.txt" 'one\n#two\nthree' && holds "$project/c.txt" 'one\ntwo\nthree\n#'; } ||
  { holds "$project/c.txt" 'one\n#two\nthree' && holds "$project/a.txt" 'one\ntwo\nthree\n#'; } ||
  fail "the carets were not restored: a.txt holds $(shown "$project/a.txt"), c.txt $(shown "$project/c.txt")"

# A folder that is gone is left out, and the log says so.
close_app
rm -rf "$second"
launch
sleep 1
screenshot window_memory_3_folder_gone
(($(brightness 150 101) < 40)) || fail "the deleted folder is still in the tree"
grep -q '"second"' "$state" && fail "the state still names the deleted folder"
close_app
passed

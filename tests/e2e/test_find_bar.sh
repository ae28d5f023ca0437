#!/usr/bin/env bash
# The find bar in the real window on a 10,000-line file: Ctrl+F and a word
# count its matches, Enter and Shift+Enter step between them and wrap at
# both ends, and Escape leaves the match selected in the editor, so typing
# replaces it there.
source "$(dirname "$0")/lib.sh"
begin_test "$@"

private_project "$work"
# The word is on three lines, the last near the end of the file.
big_lines() {
  awk 'BEGIN { for (i = 1; i <= 10000; i++)
    if (i == 2500 || i == 5000 || i == 9990) printf "    let needle_%d = %d;\n", i, i
    else printf "    // filler line %d of a long file\n", i }'
}
big_lines >"$project/src/big.rs"

start_xvfb
cd "$work"
PATH="/usr/bin:/bin" start_app "$project"

# The tree's rows: the root, src, then big.rs (before main.rs).
step click 67 71
step click 67 101
step click 92 131
step key ctrl+f
step type "needle"
screenshot find_1_first_of_three
step key Return
step key Return
screenshot find_2_last_of_three
# Past the last match to the first, and back before the first to the last.
step key Return
step key shift+Return
step key Escape
step type "FOUND"
step key ctrl+s
wait_for 10 grep -q 'FOUND' "$project/src/big.rs" || fail "typing after Escape did not reach big.rs"
screenshot find_3_replaced
changes=$(diff <(big_lines) "$project/src/big.rs" || true)
[[ "$changes" == $'9990c9990\n<     let needle_9990 = 9990;\n---\n>     let FOUND_9990 = 9990;' ]] ||
  fail "expected the match on line 9990 to be replaced, got: $changes"

close_app
passed

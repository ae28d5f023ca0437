#pragma once

#include <cstddef>
#include <string_view>

namespace oak {

// Columns a tab advances to (the next multiple of this many cells).
inline constexpr int kTabCells = 4;

// Code-point boundaries around byte `i` (clamped to the text), in the units
// of decode_utf8: bytes that are not UTF-8 step as their U+FFFD does.
std::size_t next_code_point(std::string_view s, std::size_t i);
std::size_t prev_code_point(std::string_view s, std::size_t i);

// What the user sees as one character: a base with its combining marks,
// variation selectors, emoji modifiers and zero-width-joined parts, a pair of
// regional indicators, or CR LF. The caret moves, and deletes, by these.
std::size_t next_cluster(std::string_view s, std::size_t i);
std::size_t prev_cluster(std::string_view s, std::size_t i);

// The cluster boundary at or before `i`: where a caret that landed inside a
// character is put.
std::size_t snap_to_cluster(std::string_view s, std::size_t i);

// Display cells of one cluster in a monospace grid: 2 for wide (CJK, emoji,
// text made emoji by VS16), 1 otherwise; the marks that extend a cluster take
// no cells of their own. Tabs are handled by the callers.
int cluster_cells(std::string_view cluster);

// Cells from the start of `line` (one line's content, without its line end)
// to byte `i`; a tab advances to the next multiple of kTabCells.
int column_of(std::string_view line, std::size_t i);
// The cluster boundary in `line` whose column is nearest to `column`; the
// end of the line when `column` lies beyond it.
std::size_t offset_at_column(std::string_view line, int column);

// Word classes for Ctrl+arrows and double-click.
enum class CharClass { space, word, punct, line_break };
CharClass classify(char32_t cp);

}  // namespace oak

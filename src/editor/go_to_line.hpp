#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/line_index.hpp"
#include "util/result.hpp"

namespace oak::editor {

// A place typed as "42" or "42:7", counted from 1; the column counts
// characters, as compilers do in their messages.
struct LineTarget {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineTarget&, const LineTarget&) = default;
};

// Blanks around the numbers are allowed. Numbers too large for the text are
// not errors: offset_of clamps them.
Result<LineTarget> parse_line_target(std::string_view input);

// The byte offset of `target` in `text`, whose lines `lines` holds; line and
// column are clamped to what the text has (0 counts as 1).
std::size_t offset_of(const LineIndex& lines, std::string_view text, LineTarget target);

// The "Go to line" field: asked for by Ctrl+G or the menu, taken by the bar.
struct GoToLine {
  bool requested = false;
  bool open = false;
  bool focus_field = false;  // the field takes the keyboard when next drawn
  std::string input;
  std::optional<std::string> problem;  // why the last entry was not taken
};

}  // namespace oak::editor

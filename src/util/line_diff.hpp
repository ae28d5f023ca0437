#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace oak {

// One line of a line-by-line comparison. `text` views the input it came
// from and carries no line break.
struct DiffLine {
  enum class Kind { same, removed, added };
  Kind kind;
  std::string_view text;
  std::size_t before_line;  // 0-based; for `added`, where it would go in `before`
  std::size_t after_line;   // 0-based; for `removed`, where it was in `after`
};

// The shortest edit from `before` to `after` as a sequence of kept, removed
// and added lines (removals before additions within a change). A line break
// of another style counts as a change. Past `max_edits` differing lines the
// rest of the middle is given as removed-then-added, so a comparison of two
// unrelated large files stays quick.
std::vector<DiffLine> diff_lines(std::string_view before, std::string_view after, std::size_t max_edits = 2000);

// The changes as a listing to read: each run of changed lines with up to
// `context` kept lines around it, under a header "@@ line 12 @@" (1-based,
// in `after`), lines marked "-", "+" or " ". Empty when nothing changed.
std::string unified_listing(const std::vector<DiffLine>& lines, std::size_t context = 3);

}  // namespace oak

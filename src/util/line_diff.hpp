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

// A run of changes with the kept lines shown around it. Changes whose
// context lines would touch share one hunk.
struct DiffHunk {
  // Into LineDiff::lines, end exclusive: what is shown (changes and context)
  // and the part from the first change to the last.
  std::size_t lines_begin, lines_end;
  std::size_t change_begin, change_end;
  // The bytes, line breaks included, that the changed part spans in each text.
  std::size_t before_from, before_to;
  std::size_t after_from, after_to;
};

struct LineDiff {
  std::vector<DiffLine> lines;
  std::vector<DiffHunk> hunks;  // in the order of the texts
};

// diff_lines, grouped into hunks with `context` kept lines around each.
LineDiff diff_hunks(std::string_view before, std::string_view after, std::size_t context = 3,
                    std::size_t max_edits = 2000);

// `after` with each hunk marked in `undone` given back the bytes `before`
// held there (an index past `undone`'s end counts as kept). With no hunk
// undone this is `after`, with all of them `before`, byte for byte.
std::string mix_hunks(std::string_view before, std::string_view after, const std::vector<DiffHunk>& hunks,
                      const std::vector<bool>& undone);

// The changes as a listing to read: each run of changed lines with up to
// `context` kept lines around it, under a header "@@ line 12 @@" (1-based,
// in `after`), lines marked "-", "+" or " ". Empty when nothing changed.
std::string unified_listing(const std::vector<DiffLine>& lines, std::size_t context = 3);

}  // namespace oak

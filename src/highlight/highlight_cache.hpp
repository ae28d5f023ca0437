#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/highlighter.hpp"

namespace oak::hl {

// How much colouring one update may do.
struct ColouringBudget {
  std::size_t max_lines = static_cast<std::size_t>(-1);
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Highlighting of one buffer, remembered line by line, so that drawing an
// unchanged buffer costs a comparison and an edit re-highlights only from the
// first changed line until the parse state meets the remembered one again.
//
// update(text) always returns exactly what highlight_text(text) would (one
// entry per line of split_lines(text)), unless a line ran out of time in one
// of them; only the work differs. With a budget, the work may stop part
// way: lines from pending_from() on are then not coloured yet (their spans
// may be empty or out of date; draw them plain), and later updates of the
// same text go on from there until the result is the same as without a
// budget. Typical use by an editor, once per frame:
//
//   hl::HighlightCache cache(*syntax_set->find_by_extension("rs"), *theme);
//   for (const auto& line : cache.update(buffer)) {
//     for (const auto& span : line.spans)
//       draw(buffer.substr(line.offset + span.begin, span.end - span.begin), span.foreground);
//   }
//
// Grammar and theme must outlive the cache. GUI thread only.
class HighlightCache {
 public:
  struct Line {
    std::size_t offset = 0;  // of the line's first byte in the text
    std::size_t length = 0;  // bytes, line ending included
    LineSpans spans;         // offsets within the line
  };

  using Budget = ColouringBudget;

  HighlightCache(const Grammar& grammar, const Theme& theme, LineLimits limits = {});

  // Brings the cache up to `text` and returns the lines. The reference stays
  // valid until the next call.
  const std::vector<Line>& update(std::string_view text, Budget budget = {});
  const std::vector<Line>& lines() const { return lines_; }

  // The first line whose colouring is not done; lines().size() when all is.
  std::size_t pending_from() const { return pending_; }
  bool complete() const { return pending_ >= lines_.size(); }

  // What the last update changed: lines [first_changed(), first_changed() +
  // rehighlighted()) have new spans; every other line kept its spans (its
  // offset may have moved). first_changed() is lines().size() when nothing did.
  std::size_t first_changed() const { return first_changed_; }
  std::size_t rehighlighted() const { return rehighlighted_; }

  // Forgets everything; the next update highlights the whole text.
  void clear();

 private:
  struct Memo {
    RuleStack in;
    RuleStack out;
    bool first = false;
  };

  // Colours lines from `from` on; a line at or after `kept_from` and before
  // `correct_until` that meets the state it was coloured with ends the work.
  void colour(std::string_view text, std::size_t from, std::size_t kept_from, std::size_t correct_until,
              const Budget& budget);

  Highlighter highlighter_;
  std::string text_;        // the text of the last update
  std::vector<Line> lines_;
  std::vector<Memo> memo_;  // parallel to lines_
  std::vector<std::string_view> scratch_;
  std::size_t first_changed_ = 0;
  std::size_t rehighlighted_ = 0;
  std::size_t pending_ = 0;  // lines before it are coloured right
};

}  // namespace oak::hl

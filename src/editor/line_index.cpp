#include "editor/line_index.hpp"

#include <algorithm>
#include <cstring>

#include "util/text.hpp"

namespace oak::editor {
namespace {

// The starts of lines after breaks that begin in [from, to), up to `limit`.
void collect_starts(std::string_view text, std::size_t from, std::size_t to, std::size_t limit,
                    std::vector<std::size_t>& out) {
  for (std::size_t p = from; p < to;) {
    const std::size_t start = next_line_start(text, p);
    if (start == std::string_view::npos || start > limit) break;
    out.push_back(start);
    p = start;
  }
}

}  // namespace

void LineIndex::rebuild(std::string_view text) {
  starts_.assign(1, 0);
  collect_starts(text, 0, text.size(), text.size(), starts_);
}

void LineIndex::apply_edit(std::string_view text, std::size_t pos, std::size_t removed,
                           std::size_t inserted) {
  // The starts that may have changed: a CR just before the edit may have
  // met or lost its LF, and one just after it may start a line or not.
  const std::size_t lo = pos > 0 ? pos - 1 : 0;
  const auto first = std::upper_bound(starts_.begin(), starts_.end(), lo);
  const auto last = std::upper_bound(first, starts_.end(), pos + removed + 1);
  std::vector<std::size_t> added;
  const std::size_t hi = std::min(text.size(), pos + inserted + 1);
  collect_starts(text, lo, hi, pos + inserted + 1, added);
  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
  for (auto it = last; it != starts_.end(); ++it) *it = static_cast<std::size_t>(*it + delta);
  const auto at = starts_.erase(first, last);
  starts_.insert(at, added.begin(), added.end());
}

std::size_t LineIndex::line_end(std::string_view text, std::size_t line) const {
  if (line + 1 >= starts_.size()) return text.size();
  std::size_t end = starts_[line + 1] - 1;  // the LF, or a CR alone
  if (text[end] == '\n' && end > starts_[line] && text[end - 1] == '\r') --end;
  return end;
}

std::size_t LineIndex::line_of(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                  starts_.begin()) - 1;
}

LineCol LineIndex::to_line_col(std::size_t offset) const {
  const std::size_t line = line_of(offset);
  return {line, offset - starts_[line]};
}

}  // namespace oak::editor

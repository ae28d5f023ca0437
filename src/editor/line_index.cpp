#include "editor/line_index.hpp"

#include <algorithm>
#include <cstring>

namespace oak::editor {
namespace {

void collect_starts(std::string_view text, std::size_t from, std::size_t to,
                    std::vector<std::size_t>& out) {
  const char* base = text.data();
  for (const char* p = base + from; p < base + to;) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(base + to - p));
    if (!hit) break;
    p = static_cast<const char*>(hit) + 1;
    out.push_back(static_cast<std::size_t>(p - base));
  }
}

}  // namespace

void LineIndex::rebuild(std::string_view text) {
  starts_.assign(1, 0);
  collect_starts(text, 0, text.size(), starts_);
}

void LineIndex::apply_edit(std::string_view text, std::size_t pos, std::size_t removed,
                           std::size_t inserted) {
  // Starts inside (pos, pos + removed] came from removed line feeds.
  const auto first = std::upper_bound(starts_.begin(), starts_.end(), pos);
  const auto last = std::upper_bound(first, starts_.end(), pos + removed);
  std::vector<std::size_t> added;
  collect_starts(text, pos, pos + inserted, added);
  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
  for (auto it = last; it != starts_.end(); ++it) *it = static_cast<std::size_t>(*it + delta);
  const auto at = starts_.erase(first, last);
  starts_.insert(at, added.begin(), added.end());
}

std::size_t LineIndex::line_end(std::string_view text, std::size_t line) const {
  if (line + 1 >= starts_.size()) return text.size();
  std::size_t end = starts_[line + 1] - 1;  // the LF
  if (end > starts_[line] && text[end - 1] == '\r') --end;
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

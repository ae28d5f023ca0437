#include "highlight/highlight_cache.hpp"

#include <algorithm>

namespace oak::hl {

HighlightCache::HighlightCache(const Grammar& grammar, const Theme& theme) : highlighter_(grammar, theme) {}

void HighlightCache::clear() {
  lines_.clear();
  memo_.clear();
  rehighlighted_ = 0;
}

const std::vector<HighlightCache::Line>& HighlightCache::update(std::string_view text) {
  split_lines(text, scratch_);
  const auto& now = scratch_;
  const std::size_t old_n = memo_.size();
  const std::size_t new_n = now.size();
  const std::size_t common = std::min(old_n, new_n);
  rehighlighted_ = 0;

  // Lines unchanged at the top and at the bottom.
  std::size_t prefix = 0;
  while (prefix < common && memo_[prefix].text == now[prefix]) ++prefix;
  if (prefix == old_n && prefix == new_n) return lines_;
  std::size_t suffix = 0;
  while (suffix < common - prefix && memo_[old_n - 1 - suffix].text == now[new_n - 1 - suffix]) ++suffix;

  // Make room for the changed middle; the suffix keeps its memos.
  const std::size_t old_mid = old_n - prefix - suffix;
  const std::size_t new_mid = new_n - prefix - suffix;
  if (new_mid > old_mid) {
    auto at = static_cast<std::ptrdiff_t>(prefix + old_mid);
    memo_.insert(memo_.begin() + at, new_mid - old_mid, Memo{});
    lines_.insert(lines_.begin() + at, new_mid - old_mid, Line{});
  } else if (old_mid > new_mid) {
    auto from = static_cast<std::ptrdiff_t>(prefix + new_mid);
    auto to = static_cast<std::ptrdiff_t>(prefix + old_mid);
    memo_.erase(memo_.begin() + from, memo_.begin() + to);
    lines_.erase(lines_.begin() + from, lines_.begin() + to);
  }

  RuleStack state = prefix == 0 ? highlighter_.initial_state() : memo_[prefix - 1].out;
  for (std::size_t i = prefix; i < new_n; ++i) {
    bool first = i == 0;
    Memo& memo = memo_[i];
    bool unchanged_text = i >= prefix + new_mid;
    // From here on every line and every state is as remembered.
    if (unchanged_text && memo.first == first && same_state(memo.in, state)) break;
    if (!unchanged_text) memo.text.assign(now[i]);
    memo.in = state;
    memo.first = first;
    auto result = highlighter_.highlight_line(now[i], state, first);
    if (result) {
      lines_[i].spans = std::move(result.value().spans);
      memo.out = std::move(result.value().state);
    } else {
      lines_[i].spans = highlighter_.unstyled(now[i]);
      memo.out = state;
    }
    state = memo.out;
    ++rehighlighted_;
  }

  std::size_t offset = 0;
  for (std::size_t i = 0; i < new_n; ++i) {
    lines_[i].offset = offset;
    lines_[i].length = now[i].size();
    offset += now[i].size();
  }
  return lines_;
}

}  // namespace oak::hl

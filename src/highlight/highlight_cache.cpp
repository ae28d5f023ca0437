#include "highlight/highlight_cache.hpp"

#include <algorithm>
#include <cstring>

#include "util/text.hpp"
#include <utility>

namespace oak::hl {
namespace {

constexpr std::size_t kBlock = 4096;

// Bytes at the start of `a` and `b` that are equal; block-wise so that a
// large unchanged text is compared at memcmp speed.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t limit = std::min(a.size(), b.size());
  std::size_t n = 0;
  while (n + kBlock <= limit && std::memcmp(a.data() + n, b.data() + n, kBlock) == 0) n += kBlock;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Equal bytes at the ends of `a` and `b`, at most `limit`.
std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit) {
  std::size_t n = 0;
  while (n + kBlock <= limit &&
         std::memcmp(a.data() + a.size() - n - kBlock, b.data() + b.size() - n - kBlock, kBlock) == 0) {
    n += kBlock;
  }
  while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

}  // namespace

HighlightCache::HighlightCache(const Grammar& grammar, const Theme& theme, LineLimits limits)
    : highlighter_(grammar, theme, std::move(limits)) {}

void HighlightCache::clear() {
  text_.clear();
  lines_.clear();
  memo_.clear();
  first_changed_ = 0;
  rehighlighted_ = 0;
  pending_ = 0;
}

const std::vector<HighlightCache::Line>& HighlightCache::update(std::string_view text, Budget budget) {
  rehighlighted_ = 0;
  if (text == std::string_view(text_)) {
    first_changed_ = lines_.size();
    if (!complete()) {
      first_changed_ = pending_;
      colour(text, pending_, pending_, pending_, budget);
    }
    return lines_;
  }

  // The changed bytes, then the lines around them that stay as they were:
  // whole lines inside the common start, and lines inside the common end
  // that still begin a line.
  const std::size_t old_size = text_.size();
  const std::size_t pre = common_prefix(text_, text);
  const std::size_t suf = common_suffix(text_, text, std::min(old_size, text.size()) - pre);
  const bool old_ends_line = !text_.empty() && is_line_start(text_, text_.size());
  auto before_pre = std::partition_point(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.offset + l.length <= pre;
  });
  std::size_t prefix = static_cast<std::size_t>(before_pre - lines_.begin());
  if (prefix == lines_.size() && prefix > 0 && !old_ends_line) --prefix;  // an open last line may grow
  // A line ending in a CR alone may become a CR LF line.
  if (prefix > 0 && text_[lines_[prefix - 1].offset + lines_[prefix - 1].length - 1] == '\r') --prefix;
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(old_size);
  std::size_t suffix_from = std::partition_point(lines_.begin() + static_cast<std::ptrdiff_t>(prefix), lines_.end(),
                                                 [&](const Line& l) { return l.offset < old_size - suf; }) -
                            lines_.begin();
  while (suffix_from < lines_.size()) {
    std::size_t moved = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[suffix_from].offset) + delta);
    if (is_line_start(text, moved)) break;
    ++suffix_from;
  }
  const std::size_t kept_suffix = lines_.size() - suffix_from;

  // Split only the middle of the new text into lines.
  const std::size_t mid_begin = prefix == 0 ? 0 : lines_[prefix - 1].offset + lines_[prefix - 1].length;
  const std::size_t mid_end =
      kept_suffix == 0 ? text.size()
                       : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[suffix_from].offset) + delta);
  split_lines(text.substr(mid_begin, mid_end - mid_begin), scratch_);
  const std::size_t old_mid = suffix_from - prefix;
  const std::size_t new_mid = scratch_.size();
  const auto at = static_cast<std::ptrdiff_t>(prefix);
  if (new_mid > old_mid) {
    memo_.insert(memo_.begin() + at + static_cast<std::ptrdiff_t>(old_mid), new_mid - old_mid, Memo{});
    lines_.insert(lines_.begin() + at + static_cast<std::ptrdiff_t>(old_mid), new_mid - old_mid, Line{});
  } else if (old_mid > new_mid) {
    memo_.erase(memo_.begin() + at + static_cast<std::ptrdiff_t>(new_mid),
                memo_.begin() + at + static_cast<std::ptrdiff_t>(old_mid));
    lines_.erase(lines_.begin() + at + static_cast<std::ptrdiff_t>(new_mid),
                 lines_.begin() + at + static_cast<std::ptrdiff_t>(old_mid));
  }
  for (std::size_t k = 0; k < new_mid; ++k) {
    lines_[prefix + k].offset = static_cast<std::size_t>(scratch_[k].data() - text.data());
    lines_[prefix + k].length = scratch_[k].size();
  }
  for (std::size_t i = prefix + new_mid; i < lines_.size(); ++i) {
    lines_[i].offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[i].offset) + delta);
  }
  text_.assign(text);

  // Where the colouring stood, in the new line numbers: lines before it were
  // right; a frontier inside the changed middle moves to its end.
  std::size_t correct_until = pending_;
  if (pending_ >= suffix_from) {
    correct_until = pending_ + new_mid - old_mid;
  } else if (pending_ > prefix) {
    correct_until = prefix + new_mid;
  }
  correct_until = std::min(correct_until, lines_.size());
  // Lines past the frontier are coloured when it gets there; a change beyond
  // it only leaves its new lines blank for now.
  for (std::size_t k = 0; k < new_mid; ++k) lines_[prefix + k].spans.clear();
  const std::size_t from = std::min(prefix, correct_until);
  first_changed_ = from;
  colour(text, from, prefix + new_mid, std::max(correct_until, from), budget);
  return lines_;
}

void HighlightCache::colour(std::string_view text, std::size_t from, std::size_t kept_from,
                            std::size_t correct_until, const Budget& budget) {
  // Highlight on until a kept line, already right, meets the state it was
  // highlighted with: from there to the frontier nothing changes.
  RuleStack state = from == 0 ? highlighter_.initial_state() : memo_[from - 1].out;
  std::size_t i = from;
  for (; i < lines_.size(); ++i) {
    const bool first = i == 0;
    Memo& memo = memo_[i];
    if (i >= kept_from && i < correct_until && memo.first == first && same_state(memo.in, state)) {
      pending_ = correct_until;
      return;
    }
    if (rehighlighted_ >= budget.max_lines) break;
    // The clock is read now and then: it costs more than a short line.
    if (budget.deadline && rehighlighted_ % 32 == 31 && std::chrono::steady_clock::now() >= *budget.deadline) break;
    std::string_view line = text.substr(lines_[i].offset, lines_[i].length);
    memo.in = state;
    memo.first = first;
    auto result = highlighter_.highlight_line(line, state, first);
    if (result) {
      lines_[i].spans = std::move(result.value().spans);
      memo.out = std::move(result.value().state);
    } else {
      lines_[i].spans = highlighter_.unstyled(line);
      memo.out = state;
    }
    state = memo.out;
    ++rehighlighted_;
  }
  pending_ = i;
}

}  // namespace oak::hl

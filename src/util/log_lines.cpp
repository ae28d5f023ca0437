/*
 * Keeps a growing text with the offset at which each line starts, so appending scans only the new
 * bytes and a line is found by index without a search.
 */
#include "util/log_lines.hpp"

#include <algorithm>

namespace oak {

void LogLines::assign(std::string_view text) {
  text_.clear();
  // Even an empty text has one line, starting at 0.
  starts_.assign(1, 0);
  append(text);
}

void LogLines::append(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::size_t base = text_.size();
  // A CR that ended the text broke a line on its own; with a LF after it the
  // break moves behind the LF.
  if (base > 0 && text_.back() == '\r' && bytes.front() == '\n') starts_.pop_back();
  text_.append(bytes);
  for (std::size_t i = base; i < text_.size(); ++i) {
    const char c = text_[i];
    // A CR at the very end counts as a break for now; the next append takes it back if a LF
    // follows.
    if (c == '\n' || (c == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) starts_.push_back(i + 1);
  }
}

std::string_view LogLines::line(std::size_t index) const {
  const std::size_t start = starts_[index];
  std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
  if (end > start && text_[end - 1] == '\n') --end;
  if (end > start && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(start, end - start);
}

std::string LogLines::copy(std::size_t from, std::size_t to) const {
  to = std::min(to, text_.size());
  from = std::min(from, to);
  std::string out = text_.substr(from, to - from);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t at = from + i;
    // Looks at the whole text, not the copied range, so a range ending between CR and LF keeps its
    // CR.
    if (out[i] == '\r' && (at + 1 == text_.size() || text_[at + 1] != '\n')) out[i] = '\n';
  }
  return out;
}

}  // namespace oak

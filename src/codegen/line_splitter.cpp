#include "codegen/line_splitter.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace oak {

bool LineSplitter::emit(std::string_view raw, bool ended_by_lf, const OnLine& on_line) {
  if (ended_by_lf && raw.ends_with('\r')) raw.remove_suffix(1);
  if (is_valid_utf8(raw)) return on_line(raw);
  return on_line(utf8_lossy(raw));
}

bool LineSplitter::feed(std::string_view piece, const OnLine& on_line) {
  if (skip_lf_ && !piece.empty()) {
    skip_lf_ = false;
    if (piece.front() == '\n') piece.remove_prefix(1);
  }
  for (;;) {
    const std::size_t end = cr_ends_lines_ ? piece.find_first_of("\r\n") : piece.find('\n');
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (piece[end] == '\r') {
      if (next == piece.size()) skip_lf_ = true;
      else if (piece[next] == '\n') ++next;
    }
    bool go_on = true;
    if (pending_.empty()) {
      go_on = emit(piece.substr(0, end), true, on_line);
    } else {
      pending_.append(piece.substr(0, end));
      go_on = emit(pending_, true, on_line);
      pending_.clear();
    }
    piece.remove_prefix(next);
    if (!go_on) return false;
  }
  const std::size_t needed = pending_.size() + piece.size();
  if (needed > max_line_) {
    overflowed_ = true;
    return false;
  }
  // Grown by doubling, but never past the limit: a line at the limit costs
  // its size, not twice it.
  if (needed > pending_.capacity()) pending_.reserve(std::min(max_line_, std::max(needed, 2 * pending_.capacity())));
  pending_.append(piece);
  return true;
}

bool LineSplitter::finish(const OnLine& on_line) {
  if (pending_.empty()) return true;
  const std::string last = std::move(pending_);
  pending_.clear();
  return emit(last, false, on_line);
}

}  // namespace oak

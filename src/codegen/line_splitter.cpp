/*
 * Turns the pieces of a streamed reply into lines for a callback. Text after a piece's last line
 * end waits in pending_ and is joined to the start of the next piece, while a line lying whole
 * inside one piece is passed on without buffering. Pieces are fed in order, then finish() hands
 * over a last line that no line end closed.
 */
#include "codegen/line_splitter.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace oak {

void grow_within(std::string& buffer, std::size_t needed, std::size_t limit) {
  const std::size_t capacity = buffer.capacity();
  if (needed <= capacity) return;
  // With a limit of 100, a capacity of 20 doubles to 40, but 30 goes straight to 100, since 60
  // could not double again.
  std::size_t target = capacity > limit / 4 ? limit : 2 * capacity;
  target = std::max(target, needed);
  // A fresh string takes exactly what it reserves; growing one in place
  // would double its capacity whatever was asked.
  std::string bigger;
  bigger.reserve(target);
  bigger.append(buffer);
  buffer.swap(bigger);
}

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
      // Without this, "a\r" followed by "\nb" would yield an empty line between "a" and "b".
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
  grow_within(pending_, needed, max_line_);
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

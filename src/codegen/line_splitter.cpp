/*
 * Hands over the complete lines of each piece and carries the unfinished tail in `pending_` to the
 * next feed(); finish() must follow the last piece, or a final line without LF is lost.
 */
#include "codegen/line_splitter.hpp"

#include "util/text.hpp"

namespace oak {

bool LineSplitter::emit(std::string_view raw, bool ended_by_lf, const OnLine& on_line) {
  // Without an LF a final CR is part of the text and stays.
  if (ended_by_lf && raw.ends_with('\r')) raw.remove_suffix(1);
  if (is_valid_utf8(raw)) return on_line(raw);
  return on_line(utf8_lossy(raw));
}

bool LineSplitter::feed(std::string_view piece, const OnLine& on_line) {
  for (;;) {
    const std::size_t lf = piece.find('\n');
    if (lf == std::string_view::npos) break;
    bool go_on = true;
    if (pending_.empty()) {
      go_on = emit(piece.substr(0, lf), true, on_line);
    } else {
      pending_.append(piece.substr(0, lf));
      go_on = emit(pending_, true, on_line);
      pending_.clear();
    }
    piece.remove_prefix(lf + 1);
    if (!go_on) return false;
  }
  // With a limit of 8 and 5 bytes pending, a tail of 3 fits and one of 4 overflows.
  if (pending_.size() + piece.size() > max_line_) {
    overflowed_ = true;
    return false;
  }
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

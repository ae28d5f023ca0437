#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace oak {

// Makes room in `buffer` for `needed` bytes when it has less, growing by
// doubling but never past `limit` and going straight to `limit` when the next
// doubling would pass it: a buffer at its limit costs about its size, at most
// one and a half times it while it moves.
void grow_within(std::string& buffer, std::size_t needed, std::size_t limit);

// Cuts a reply body that arrives in pieces into lines. A line ends at an LF
// (and, when `cr_ends_lines`, at a CR alone too, as Server-Sent Events allow)
// or at the end of the body, however the network cut the pieces, and is
// handed over decoded as UTF-8 (invalid sequences as U+FFFD): since neither
// byte sits inside a character, whole lines carry whole characters.
class LineSplitter {
 public:
  // `max_line` bounds the bytes kept of one unfinished line. Without
  // `cr_ends_lines` a lone CR is text: the default protocol's line break.
  explicit LineSplitter(std::size_t max_line, bool cr_ends_lines = false)
      : max_line_(max_line), cr_ends_lines_(cr_ends_lines) {}

  // Called with each line, its end (LF, CR LF or, when CR ends lines, CR)
  // removed; returns false to stop reading.
  using OnLine = std::function<bool(std::string_view line)>;

  // False when `on_line` asked to stop, or an unfinished line outgrew `max_line`
  // (then `overflowed()` tells).
  bool feed(std::string_view piece, const OnLine& on_line);
  // The body ended: its last line, when it had no LF and is not empty.
  bool finish(const OnLine& on_line);

  bool overflowed() const { return overflowed_; }

 private:
  bool emit(std::string_view raw, bool ended_by_lf, const OnLine& on_line);

  std::size_t max_line_;
  bool cr_ends_lines_;
  std::string pending_;
  bool overflowed_ = false;
  // A CR ended the last piece: an LF starting the next one belongs to it.
  bool skip_lf_ = false;
};

}  // namespace oak

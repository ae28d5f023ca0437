#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace oak {

// Cuts a reply body that arrives in pieces into lines. A line ends only at
// an LF or at the end of the body, however the network cut the pieces, and
// is handed over decoded as UTF-8 (invalid sequences as U+FFFD): since an LF
// never sits inside a character, whole lines carry whole characters.
class LineSplitter {
 public:
  // `max_line` bounds the bytes kept of one unfinished line.
  explicit LineSplitter(std::size_t max_line) : max_line_(max_line) {}

  // Called with each line, its LF and a CR right before that LF removed; returns
  // false to stop reading.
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
  std::string pending_;
  bool overflowed_ = false;
};

}  // namespace oak

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oak {

// Where a bounded text was cut: nowhere until it first outgrew its bound.
struct TextCut {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t at = kNone;        // where the marker line starts
  std::size_t marker_size = 0;
  std::uint64_t dropped = 0;     // bytes given way so far
};

// Appends `bytes` to `text` but keeps it within `max` bytes (a piece larger
// than that is trimmed in the same call). Once full, about the first half stays,
// the oldest bytes after it give way, and a line "… N bytes dropped …"
// stands where they were: the start of a tool's output and its latest
// lines are what a reader wants. Cuts fall between characters, and at a
// line break when one is near. Each cut drops a good share of the rest, so
// a stream of small pieces moves the kept text only now and then. True when
// the text was rearranged rather than only extended.
bool append_within(std::string& text, TextCut& cut, std::string_view bytes, std::size_t max);

// A text kept within a bound, as append_within keeps it.
class BoundedText {
 public:
  explicit BoundedText(std::size_t max) : max_(max) {}

  void append(std::string_view bytes) { append_within(text_, cut_, bytes, max_); }
  const std::string& text() const { return text_; }
  std::string take() && { return std::move(text_); }
  std::uint64_t dropped() const { return cut_.dropped; }

 private:
  std::size_t max_;
  std::string text_;
  TextCut cut_;
};

}  // namespace oak

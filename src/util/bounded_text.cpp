#include "util/bounded_text.hpp"

#include <algorithm>

namespace oak {
namespace {

// Room kept for the marker line, whatever its count.
constexpr std::size_t kMarkerRoom = 48;
// A text that grows past this is given its whole bound at once: growth by
// doubling would take twice the bound, and pages not written cost nothing.
constexpr std::size_t kSmallText = 64 * 1024;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A cut at `at` or a little before it that does not split a character, and
// that falls just after a line break when one is within `near` bytes.
std::size_t cut_before(std::string_view text, std::size_t at, std::size_t near) {
  at = std::min(at, text.size());
  const std::size_t lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  if (lf != std::string_view::npos && at - (lf + 1) <= near) return lf + 1;
  for (int back = 0; back < 3 && at > 0 && at < text.size() && is_continuation(text[at]); ++back) --at;
  return at;
}

// The same looking forward, from `at` up to `near` bytes on.
std::size_t cut_after(std::string_view text, std::size_t at, std::size_t near) {
  if (at >= text.size()) return text.size();
  const std::size_t lf = text.find('\n', at);
  if (lf != std::string_view::npos && lf - at < near) return lf + 1;
  for (int ahead = 0; ahead < 3 && at < text.size() && is_continuation(text[at]); ++ahead) ++at;
  return at;
}

std::string marker_text(std::uint64_t dropped, bool after_line_break) {
  return std::string(after_line_break ? "" : "\n") + "… " + std::to_string(dropped) + " bytes dropped …\n";
}

void reserve_bound(std::string& text, std::size_t need, std::size_t max) {
  if (need <= text.capacity() || need <= kSmallText || text.capacity() >= max) return;
  // A fresh string takes exactly what is asked; reserve() on this one could
  // round up to twice its capacity.
  std::string bigger;
  bigger.reserve(std::max(need, max));
  bigger.append(text);
  text.swap(bigger);
}

}  // namespace

bool append_within(std::string& text, TextCut& cut, std::string_view bytes, std::size_t max) {
  reserve_bound(text, std::min(text.size() + bytes.size(), max), max);
  if (cut.at == TextCut::kNone && text.size() + bytes.size() <= max) {
    text.append(bytes);
    return false;
  }
  const std::size_t near = std::max<std::size_t>(1, std::min<std::size_t>(1024, max / 8));
  if (cut.at == TextCut::kNone) {
    const std::size_t head = (max - std::min(max, kMarkerRoom)) / 2;
    if (text.size() < head) {
      const std::size_t take = std::min(bytes.size(), head - text.size());
      text.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
    }
    cut.at = cut_before(text, head, near);
    cut.marker_size = 0;
  }
  const std::size_t tail_start = cut.at + cut.marker_size;
  const std::size_t tail = text.size() - tail_start;
  const std::size_t room = max > cut.at + kMarkerRoom ? max - cut.at - kMarkerRoom : 0;
  if (tail + bytes.size() <= room && cut.marker_size > 0) {
    text.append(bytes);
    return false;
  }
  // Room is made before the bytes come in, so the text never outgrows its
  // bound; half the room is kept, so the next cut is a while away.
  const std::size_t keep = room / 2;
  if (bytes.size() >= keep) {
    const std::size_t from = cut_after(bytes, bytes.size() - keep, near);
    cut.dropped += tail + from;
    text.resize(tail_start);
    bytes.remove_prefix(from);
  } else if (tail + bytes.size() > keep) {
    const std::size_t to = cut_after(text, tail_start + (tail + bytes.size() - keep), near);
    cut.dropped += to - tail_start;
    text.erase(tail_start, to - tail_start);
  }
  const bool after_line_break = cut.at > 0 && text[cut.at - 1] == '\n';
  const std::string marker = marker_text(cut.dropped, after_line_break);
  text.replace(cut.at, cut.marker_size, marker);
  cut.marker_size = marker.size();
  text.append(bytes);
  return true;
}

}  // namespace oak

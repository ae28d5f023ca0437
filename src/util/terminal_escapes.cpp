#include "util/terminal_escapes.hpp"

#include <utility>

#include "util/text.hpp"

namespace oak {
namespace {

constexpr char kEsc = '\x1B';

// A sequence held back longer than this is no sequence a terminal would
// wait for either: it is dropped, and what follows is text again.
constexpr std::size_t kMaxHeld = 4096;

// Bytes [i, result) form the escape sequence starting at the ESC at `i`;
// `complete` tells whether it ended before the text did.
std::size_t escape_end(std::string_view s, std::size_t i, bool& complete) {
  complete = false;
  if (i + 1 >= s.size()) return s.size();
  const char kind = s[i + 1];
  // A control byte, a line break above all, is not part of a sequence: a
  // lone ESC at the end of a line must not join it to the next.
  complete = true;
  if (static_cast<unsigned char>(kind) < 0x20) return i + 1;
  std::size_t k = i + 2;
  if (kind == '[') {
    // Parameter and intermediate bytes, then the final byte; a sequence
    // broken by any other byte ends before it.
    while (k < s.size() && s[k] >= 0x20 && s[k] <= 0x3F) ++k;
    complete = k < s.size();
    return (k < s.size() && s[k] >= 0x40 && s[k] <= 0x7E) ? k + 1 : k;
  }
  if (kind == ']') {
    for (; k < s.size(); ++k) {
      if (s[k] == '\a') return k + 1;
      if (s[k] == kEsc && k + 1 < s.size() && s[k + 1] == '\\') return k + 2;
    }
    complete = false;
    return s.size();
  }
  // Character-set selections take one more byte.
  if (kind == '(' || kind == ')') {
    complete = k < s.size();
    return k < s.size() && static_cast<unsigned char>(s[k]) >= 0x20 ? k + 1 : k;
  }
  return k;
}

// Appends `text` without its sequences to `out`; gives where an unfinished
// sequence at the end starts (the size of `text` when there is none).
std::size_t strip_into(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t esc = text.find(kEsc, i);
    if (esc == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, esc - i));
    bool complete = false;
    i = escape_end(text, esc, complete);
    if (!complete) return esc;
  }
  return text.size();
}

}  // namespace

std::string strip_terminal_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  strip_into(text, out);
  return out;
}

std::string EscapeStripper::feed(std::string_view piece) {
  std::string out;
  if (held_.empty()) {
    const std::size_t unfinished = strip_into(piece, out);
    held_.assign(piece.substr(unfinished));
  } else {
    held_.append(piece);
    const std::string text = std::exchange(held_, {});
    const std::size_t unfinished = strip_into(text, out);
    held_.assign(std::string_view(text).substr(unfinished));
  }
  if (held_.size() > kMaxHeld) held_.clear();
  return out;
}

std::string log_text_of(std::string_view bytes) { return utf8_lossy(strip_terminal_escapes(bytes)); }

}  // namespace oak

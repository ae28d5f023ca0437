#include "build/terminal_escapes.hpp"

namespace oak::build {
namespace {

constexpr char kEsc = '\x1B';

// Bytes [i, result) form the escape sequence starting at the ESC at `i`.
std::size_t escape_end(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size()) return s.size();
  const char kind = s[i + 1];
  // A control byte, a line break above all, is not part of a sequence: a
  // lone ESC at the end of a line must not join it to the next.
  if (static_cast<unsigned char>(kind) < 0x20) return i + 1;
  std::size_t k = i + 2;
  if (kind == '[') {
    // Parameter and intermediate bytes, then the final byte; a sequence
    // broken by any other byte ends before it.
    while (k < s.size() && s[k] >= 0x20 && s[k] <= 0x3F) ++k;
    return (k < s.size() && s[k] >= 0x40 && s[k] <= 0x7E) ? k + 1 : k;
  }
  if (kind == ']') {
    for (; k < s.size(); ++k) {
      if (s[k] == '\a') return k + 1;
      if (s[k] == kEsc && k + 1 < s.size() && s[k + 1] == '\\') return k + 2;
    }
    return s.size();
  }
  // Character-set selections take one more byte.
  if (kind == '(' || kind == ')')
    return k < s.size() && static_cast<unsigned char>(s[k]) >= 0x20 ? k + 1 : k;
  return k;
}

}  // namespace

std::string strip_terminal_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t esc = text.find(kEsc, i);
    if (esc == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, esc - i));
    i = escape_end(text, esc);
  }
  return out;
}

}  // namespace oak::build

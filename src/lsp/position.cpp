/*
 * Converts between byte offsets in UTF-8 text and the line and character pairs a server uses, and
 * between paths and file URIs. Both directions find the line through the LineIndex, which must
 * belong to the same text, then count within that line: bytes for UTF-8, code units for UTF-16.
 */
#include "lsp/position.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace oak::lsp {
namespace {

// Judges by the lead byte alone, so callers must guard against a sequence cut short.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;  // a stray continuation byte counts alone
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Position to_position(std::string_view text, const editor::LineIndex& lines, std::size_t offset, Encoding encoding) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() && continuation(static_cast<unsigned char>(text[offset]))) --offset;
  const std::size_t line = lines.line_of(offset);
  const std::size_t start = lines.line_start(line);
  // Bytes are the unit here, so nothing needs counting.
  if (encoding == Encoding::utf8) return {line, offset - start};
  std::size_t units = 0;
  for (std::size_t i = start; i < offset;) {
    const std::size_t n = sequence_length(static_cast<unsigned char>(text[i]));
    // Four-byte sequences are the characters above U+FFFF, which take a surrogate pair. For "a😀b"
    // the byte offset 5 gives 1 + 2 = 3.
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return {line, units};
}

std::size_t to_offset(std::string_view text, const editor::LineIndex& lines, Position position, Encoding encoding) {
  if (position.line >= lines.line_count()) return text.size();
  const std::size_t start = lines.line_start(position.line);
  const std::size_t end = lines.line_end(text, position.line);
  if (encoding == Encoding::utf8) {
    // The loop below moves a place inside a character back to its start.
    std::size_t at = std::min(start + position.character, end);
    while (at > start && at < text.size() && continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
  }
  std::size_t units = 0;
  std::size_t i = start;
  while (i < end) {
    const std::size_t n = sequence_length(static_cast<unsigned char>(text[i]));
    const std::size_t width = n == 4 ? 2 : 1;
    // Stops before a character that would overshoot: in "a😀", character 2 is between the halves
    // and gives byte 1.
    if (units + width > position.character) break;
    units += width;
    // A sequence cut short by the line's end must not carry `i` past it.
    i = std::min(i + n, end);
  }
  return i;
}

std::string path_to_uri(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  // Normalizing works on the text of the path, so /a/../b and /b give the same URI; symbolic links
  // are not followed.
  return "file://" + percent_encode_path(absolute.lexically_normal().generic_string());
}

std::optional<std::filesystem::path> uri_to_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file://localhost/x" names the same file as "file:///x".
  if (uri.substr(0, 9) == "localhost") uri.remove_prefix(9);
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  return std::filesystem::path(percent_decode(uri));
}

}  // namespace oak::lsp

/*
 * Turns a typed place into a byte offset in two steps: parse_line_target checks only the form of
 * the input, and offset_of fits the numbers to the text.
 */
#include "editor/go_to_line.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "util/text_nav.hpp"

namespace oak::editor {
namespace {

void skip_blanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// Digits at the front of `s`, taken off it; a number too long for the type
// is as good as the largest one.
std::optional<std::size_t> take_number(std::string_view& s) {
  skip_blanks(s);
  std::size_t value = 0;
  // For an unsigned type from_chars takes no sign, so "-5" yields no number. On overflow it still
  // passes over all the digits but leaves `value` at 0, hence the explicit maximum.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (end == s.data()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) value = std::numeric_limits<std::size_t>::max();
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  skip_blanks(s);
  return value;
}

}  // namespace

Result<LineTarget> parse_line_target(std::string_view input) {
  const Error invalid{"Type a line, like 42 or 42:7"};
  const auto line = take_number(input);
  if (!line) return invalid;
  LineTarget target{*line, 1};
  if (!input.empty() && input.front() == ':') {
    input.remove_prefix(1);
    const auto column = take_number(input);
    if (!column) return invalid;
    target.column = *column;
  }
  // Refuses leftovers such as "42x" or "42:7:1".
  if (!input.empty()) return invalid;
  return target;
}

std::size_t offset_of(const LineIndex& lines, std::string_view text, LineTarget target) {
  // Raising 0 to 1 first keeps the subtraction from wrapping.
  const std::size_t line = std::min(std::max<std::size_t>(target.line, 1) - 1, lines.line_count() - 1);
  const std::size_t end = lines.line_end(text, line);
  std::size_t at = lines.line_start(line);
  // Column 7 takes six steps; a huge column stops at the line's end.
  for (std::size_t c = 1; c < target.column && at < end; ++c) at = next_code_point(text, at);
  return std::min(at, end);
}

}  // namespace oak::editor

/*
 * Finds "file:line:column" places in log text. find_locations() cuts the text into lines and
 * find_in_line() reads each in one of two ways: after a rustc arrow the rest of the line goes to
 * parse_location(), which splits it from the right; elsewhere each colon is tried as the end of a
 * file name and the fields are measured outward from it. Both ways check their numbers with
 * number(), and the spans are byte offsets into the whole text, not into the line.
 */
#include "build/source_location.hpp"

#include <charconv>

namespace oak::build {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A line or column number: 1 to 9 digits, not zero.
std::optional<int> number(std::string_view digits) {
  // Nine digits at most keep the value within a 32-bit int: 999999999 fits, while ten digits could
  // overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  // from_chars would take a minus sign too.
  for (const char c : digits)
    if (!is_digit(c)) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value == 0) return std::nullopt;
  return value;
}

// Where the location starts on a line of rustc's "--> " or "::: " kind.
std::optional<std::size_t> after_arrow(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(at);
  if (!rest.starts_with("--> ") && !rest.starts_with("::: ")) return std::nullopt;
  const std::size_t from = line.find_first_not_of(' ', at + 4);
  return from == std::string_view::npos ? std::nullopt : std::optional(from);
}

bool has_extension(std::string_view name) {
  // The extension must start with a letter, so "12.30" has none, and a dot at the very front does
  // not count, so ".rs" has none either.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || !is_alpha(name[dot + 1]))
    return false;
  for (const char c : name.substr(dot + 1))
    if (!is_alpha(c) && !is_digit(c) && c != '_') return false;
  return true;
}

bool looks_like_path(std::string_view file) {
  if (file.empty() || file.find("://") != std::string_view::npos) return false;
  return file.find('/') != std::string_view::npos || has_extension(file);
}

// A ':' does not end the run, so "C:/x.rs" stays whole and a URL reaches looks_like_path() with
// its "://" still in it, to be refused there.
bool ends_file_run(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '`' || c == '(' || c == '[' ||
         c == '{' || c == '<' || c == '=' || c == ',' || c == ';' || c == '|';
}

bool continues_word(std::string_view line, std::size_t i) {
  if (i >= line.size()) return false;
  const char c = line[i];
  if (is_alpha(c) || is_digit(c) || c == '_') return true;
  // "a.rs:1:2.rs:3:4" or "x:1:2:3": the numbers are not the last fields.
  return (c == '.' || c == ':') && i + 1 < line.size() &&
         (is_alpha(line[i + 1]) || is_digit(line[i + 1]));
}

std::size_t digits_end(std::string_view s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

void find_in_line(std::string_view line, std::size_t base, std::vector<LocationSpan>& out) {
  // An arrow line is settled here even when nothing parses; it does not fall through to the search
  // by colons.
  if (const auto from = after_arrow(line)) {
    std::string_view rest = line.substr(*from);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
    if (auto loc = parse_location(rest))
      out.push_back({base + *from, base + *from + rest.size(), std::move(*loc)});
    return;
  }
  // End of the last span taken; a later file name may not reach back past it.
  std::size_t scan_from = 0;
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
       colon = line.find(':', colon + 1)) {
    const std::size_t line_end = digits_end(line, colon + 1);
    if (line_end == colon + 1 || line_end >= line.size() || line[line_end] != ':') continue;
    const std::size_t col_end = digits_end(line, line_end + 1);
    if (col_end == line_end + 1 || continues_word(line, col_end)) continue;
    // In "at src/main.rs:4:9: error" the colon is at 14 and the walk back stops after the blank,
    // at 3. The file is bytes 3 to 14 and the span bytes 3 to 18.
    std::size_t start = colon;
    while (start > scan_from && !ends_file_run(line[start - 1])) --start;
    const std::string_view file = line.substr(start, colon - start);
    const auto row = number(line.substr(colon + 1, line_end - colon - 1));
    const auto column = number(line.substr(line_end + 1, col_end - line_end - 1));
    if (!row || !column || !looks_like_path(file)) continue;
    out.push_back({base + start, base + col_end, {std::string(file), *row, *column}});
    scan_from = col_end;
    // The loop goes on from colon + 1, which is col_end, so the colons inside this span are not
    // tried again.
    colon = col_end - 1;
  }
}

}  // namespace

std::optional<SourceLocation> parse_location(std::string_view text) {
  const std::size_t col_colon = text.rfind(':');
  if (col_colon == std::string_view::npos || col_colon == 0) return std::nullopt;
  // A colon at position 0 was refused above, since 0 - 1 would wrap round to npos here.
  const std::size_t line_colon = text.rfind(':', col_colon - 1);
  if (line_colon == std::string_view::npos || line_colon == 0) return std::nullopt;
  const auto line = number(text.substr(line_colon + 1, col_colon - line_colon - 1));
  const auto column = number(text.substr(col_colon + 1));
  if (!line || !column) return std::nullopt;
  return SourceLocation{std::string(text.substr(0, line_colon)), *line, *column};
}

std::vector<LocationSpan> find_locations(std::string_view text) {
  std::vector<LocationSpan> out;
  // When the text ends in a line break, begin equals the size for one last, empty line, which
  // yields nothing; end + 1 then passes the size and ends the loop.
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    find_in_line(text.substr(begin, end - begin), begin, out);
    begin = end + 1;
  }
  return out;
}

}  // namespace oak::build

/*
 * Changes one top-level setting in TOML text by splicing bytes, not by writing the parsed table
 * out again, which is how comments and spacing survive. toml++ parses the text to learn where keys
 * and values stand; those lines and columns become byte offsets, and a copy of the text is
 * replaced, inserted into or erased at them. The offsets hold for the exact text that was parsed,
 * so both edits work them out before they alter the copy. No state is kept between calls.
 */
#include "settings/settings_file_edit.hpp"

#include <toml++/toml.h>

#include <algorithm>

namespace oak {
namespace {

// When `error` is set, `table` is empty and says nothing about the text, so test `error` first.
struct Parsed {
  toml::table table;
  std::optional<TomlSyntaxError> error;
};

Parsed parse(std::string_view text) {
  Parsed out;
#if TOML_EXCEPTIONS
  try {
    out.table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    // The description is copied because it belongs to the exception, which ends with this block.
    out.error = TomlSyntaxError{e.source().begin.line, std::string(e.description())};
  }
#else
  auto result = toml::parse(text);
  if (!result) out.error = TomlSyntaxError{result.error().source().begin.line, std::string(result.error().description())};
  else out.table = std::move(result).table();
#endif
  return out;
}

Error syntax_error(const TomlSyntaxError& e) { return Error{"line " + std::to_string(e.line) + ": " + e.what}; }

// Byte offset of the start of `line` (1-based); the end of the text past
// its last line.
std::size_t line_start(std::string_view text, std::size_t line) {
  std::size_t offset = 0;
  for (std::size_t l = 1; l < line; ++l) {
    const auto nl = text.find('\n', offset);
    if (nl == std::string_view::npos) return text.size();
    offset = nl + 1;
  }
  return offset;
}

// Just past the line feed that ends the line holding `offset`.
std::size_t line_end(std::string_view text, std::size_t offset) {
  const auto nl = text.find('\n', offset);
  return nl == std::string_view::npos ? text.size() : nl + 1;
}

// The parser counts columns in code points.
std::size_t offset_of(std::string_view text, const toml::source_position& pos) {
  std::size_t offset = line_start(text, pos.line);
  // One step passes a whole UTF-8 character, since bytes of the form 10xxxxxx continue the one
  // before. In `a = "é"` the closing quote is column 7 and sits at offset 7, not 6, because `é`
  // takes two bytes.
  for (std::size_t column = 1; column < pos.column && offset < text.size();) {
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    ++column;
  }
  return offset;
}

bool is_header(const toml::node& node) {
  // An inline table, `x = { a = 1 }`, is a value like a number or a string and can be replaced in
  // place.
  if (const auto* t = node.as_table()) return !t->is_inline();
  return node.is_array_of_tables();
}

// A setting lives at the top level as a value, never as a [table].
Result<const toml::node*> top_level_value(const toml::table& table, std::string_view key) {
  // Null is a success here and means the key is absent. The pointer leads into `table`, which must
  // outlive it.
  const toml::node* node = table.get(key);
  if (node && is_header(*node))
    return Error{"`" + std::string(key) + "` is a table in this file, not a setting; settings stand before any [table]"};
  return node;
}

bool is_comment_line(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

// Where a new top-level line goes.
std::size_t insertion_offset(std::string_view text, const toml::table& table) {
  std::size_t last_value_line = 0;
  std::size_t first_header_line = 0;
  // toml++ iterates a table by key, not by place in the file, hence the maximum and minimum over
  // all entries. Lines count from 1, so 0 means none was seen.
  for (auto&& [k, node] : table) {
    if (is_header(node)) {
      const std::size_t line = node.source().begin.line;
      if (first_header_line == 0 || line < first_header_line) first_header_line = line;
    } else {
      last_value_line = std::max<std::size_t>(last_value_line, node.source().end.line);
    }
  }
  if (last_value_line > 0) return line_end(text, line_start(text, last_value_line));
  if (first_header_line == 0) return text.size();
  // The comment lines right above a table introduce it; the new line goes above them.
  std::size_t offset = line_start(text, first_header_line);
  while (offset > 0) {
    // `offset` is the start of a line, so the byte before it is the line feed ending the previous
    // line; the search begins one byte earlier to find where that line starts. Below 2 the
    // subtraction would wrap round. A blank line stops the climb.
    const auto nl = offset >= 2 ? text.rfind('\n', offset - 2) : std::string_view::npos;
    const std::size_t prev = nl == std::string_view::npos ? 0 : nl + 1;
    if (!is_comment_line(text.substr(prev, offset - prev))) break;
    offset = prev;
  }
  return offset;
}

// A key TOML takes bare, or the key in quotes.
std::string key_text(std::string_view key) {
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (bare) return std::string(key);
  std::string quoted = "\"";
  for (const char c : key) {
    // Unescaped, a quote would end the key early and a backslash would start an escape.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::optional<TomlSyntaxError> toml_syntax_error(std::string_view text) { return parse(text).error; }

Result<std::string> with_setting(std::string_view text, std::string_view key, std::string_view value) {
  const Parsed parsed = parse(text);
  if (parsed.error) return syntax_error(*parsed.error);
  const auto node = top_level_value(parsed.table, key);
  if (!node) return node.error();
  std::string out(text);
  if (*node) {
    const std::size_t begin = offset_of(text, (*node)->source().begin);
    const std::size_t end = offset_of(text, (*node)->source().end);
    // With value `30`, `port = 1 # x` has bytes 7 to 8 replaced and becomes `port = 30 # x`.
    out.replace(begin, end - begin, value);
    return out;
  }
  const std::size_t at = insertion_offset(text, parsed.table);
  // A file written on Windows keeps its line ends.
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string line = key_text(key) + " = " + std::string(value) + std::string(eol);
  // True when the text lacks a final line feed: adding `b = 2` to "a = 1" must not give "a = 1b =
  // 2".
  if (at > 0 && out[at - 1] != '\n') line.insert(0, eol);
  out.insert(at, line);
  return out;
}

Result<std::string> without_setting(std::string_view text, std::string_view key) {
  const Parsed parsed = parse(text);
  if (parsed.error) return syntax_error(*parsed.error);
  const auto node = top_level_value(parsed.table, key);
  if (!node) return node.error();
  if (!*node) return std::string(text);
  const toml::key* found = nullptr;
  for (auto&& [k, v] : parsed.table)
    if (k.str() == key) found = &k;
  // Whole lines go, from the key's to the one where the value ends, so an array over several lines
  // leaves nothing behind, and a comment after the value goes too.
  const std::size_t begin = line_start(text, found ? found->source().begin.line : (*node)->source().begin.line);
  const std::size_t end = line_end(text, offset_of(text, (*node)->source().end));
  std::string out(text);
  out.erase(begin, end - begin);
  return out;
}

}  // namespace oak

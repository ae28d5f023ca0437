#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak {

// Edits of a settings file's text that leave every other byte as it was:
// comments, blank lines, tables, unknown keys and the order of the lines.
// Only top-level keys (those before any [table] header) are touched. A text
// that is not valid TOML is refused with "line N: what is wrong".

// `text` with the top-level `key` set to `value`, the TOML form of the new
// value ("\"openai\"", "30"). An existing setting keeps its place, its
// spelling of the key and the comment after it; a new one goes after the
// last top-level setting, else above the first table (and the comments that
// lead into it), else at the end.
Result<std::string> with_setting(std::string_view text, std::string_view key, std::string_view value);

// `text` without the top-level `key`: the lines its key and value stand on
// go, comment lines around them stay. A key that is not there changes nothing.
Result<std::string> without_setting(std::string_view text, std::string_view key);

// The line (1-based) and description of the first error in `text`, if it
// is not valid TOML.
struct TomlSyntaxError {
  std::size_t line = 0;
  std::string what;
};
std::optional<TomlSyntaxError> toml_syntax_error(std::string_view text);

}  // namespace oak

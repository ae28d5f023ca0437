#include "support/toml_text.hpp"

#include <string>
#include <utility>

namespace oak::testing {

Result<toml::table> parse_toml(std::string_view text) {
#if TOML_EXCEPTIONS
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return Error{std::string(e.description()) + " at line " + std::to_string(e.source().begin.line)};
  }
#else
  auto parsed = toml::parse(text);
  if (!parsed)
    return Error{std::string(parsed.error().description()) + " at line " +
                 std::to_string(parsed.error().source().begin.line)};
  // The cast to an rvalue lets the table be moved out.
  return std::move(parsed).table();
#endif
}

}  // namespace oak::testing

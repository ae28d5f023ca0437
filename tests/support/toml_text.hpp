#pragma once

#include <toml++/toml.h>

#include <string_view>

#include "util/result.hpp"

namespace oak::testing {

// `text` parsed as a TOML document, or the parser's description of what is
// wrong with it (whether or not the library was built with exceptions).
Result<toml::table> parse_toml(std::string_view text);

}  // namespace oak::testing

#pragma once

#include <optional>
#include <string>

namespace oak::tooling {

// `text` as rustfmt (first on PATH, run in the working directory) formats
// it; none when it fails or gives nothing usable.
std::optional<std::string> format_rust_code(const std::string& text);

}  // namespace oak::tooling

#pragma once

#include <optional>
#include <string>

#include "build/diagnostics.hpp"

namespace oak::build {

// The request "🩹 Fix with Model" sends: the errors (warnings only when
// there are no errors) as rustc printed their headers, locations and notes,
// and, for a protocol that does not send the current program by itself,
// `program` (src/main.rs as it is now).
std::string fix_prompt(const DiagnosticReport& report, const std::optional<std::string>& program);

}  // namespace oak::build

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

// What the history calls the code a fix prompt produced: "Fix: 3 errors"
// ("Fix: 2 warnings" when there were only warnings).
std::string fix_note(const DiagnosticReport& report);

// A build's result in one short text: "✅", "❌ 3 errors" ("❌ 1 error").
std::string build_verdict(const DiagnosticReport& report);

}  // namespace oak::build

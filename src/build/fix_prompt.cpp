/*
 * Words a diagnostic report as a full request for the model and as short labels. The functions
 * share one rule: errors come first, judged by report.errors, and warnings are mentioned only when
 * that count is zero.
 */
#include "build/fix_prompt.hpp"

namespace oak::build {

namespace {

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Rebuilds the line that parse_diagnostics took apart, such as "error[E0425]: message"; an empty
// code drops the brackets too.
std::string header(const Diagnostic& d) {
  std::string out = d.severity == Severity::error ? "error" : "warning";
  if (!d.code.empty()) out += "[" + d.code + "]";
  return out + ": " + d.message;
}

}  // namespace

std::string fix_prompt(const DiagnosticReport& report, const std::optional<std::string>& program) {
  const bool errors = report.errors > 0;
  std::string out = errors ? "Fix the compiler errors below in src/main.rs and answer with the whole corrected program.\n\n"
                           : "Fix the compiler warnings below in src/main.rs and answer with the whole corrected program.\n\n";
  for (const Diagnostic& d : report.diagnostics) {
    // With 2 errors and 3 warnings only the errors are listed; with no errors nothing is skipped.
    if (errors && d.severity != Severity::error) continue;
    out += header(d) + "\n";
    // A failed link names no file and would otherwise print " --> :0:0".
    if (!d.file.empty())
      out += " --> " + d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + "\n";
    for (const std::string& note : d.notes) out += "  = " + note + "\n";
    out += "\n";
  }
  if (program) out += "The current src/main.rs:\n```rust\n" + *program + "\n```\n";
  return out;
}

std::string fix_note(const DiagnosticReport& report) {
  return "Fix: " + (report.errors > 0 ? counted(report.errors, "error", "errors")
                                      : counted(report.warnings, "warning", "warnings"));
}

std::string build_verdict(const DiagnosticReport& report) {
  // Warnings do not change the verdict: 0 errors and 4 warnings give "✅".
  return report.errors > 0 ? "❌ " + counted(report.errors, "error", "errors") : "✅";
}

}  // namespace oak::build

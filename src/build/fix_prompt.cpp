/*
 * Builds the prompt as one string: an instruction, then a block for each chosen diagnostic with
 * its header, location and notes, then the program in a code fence if one is given.
 */
#include "build/fix_prompt.hpp"

namespace oak::build {

namespace {

std::string header(const Diagnostic& d) {
  std::string out = d.severity == Severity::error ? "error" : "warning";
  if (!d.code.empty()) out += "[" + d.code + "]";
  return out + ": " + d.message;
}

}  // namespace

std::string fix_prompt(const DiagnosticReport& report, const std::optional<std::string>& program) {
  // This one flag picks both the instruction and the filter below, so they agree: with 2 errors
  // and 5 warnings, the 2 errors are sent.
  const bool errors = report.errors > 0;
  std::string out = errors ? "Fix the compiler errors below in src/main.rs and answer with the whole corrected program.\n\n"
                           : "Fix the compiler warnings below in src/main.rs and answer with the whole corrected program.\n\n";
  for (const Diagnostic& d : report.diagnostics) {
    if (errors && d.severity != Severity::error) continue;
    out += header(d) + "\n";
    if (!d.file.empty())
      out += " --> " + d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + "\n";
    for (const std::string& note : d.notes) out += "  = " + note + "\n";
    out += "\n";
  }
  if (program) out += "The current src/main.rs:\n```rust\n" + *program + "\n```\n";
  return out;
}

}  // namespace oak::build

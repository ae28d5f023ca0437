#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oak::build {

enum class Severity { error, warning };

// One error or warning of rustc or cargo, read from the build log.
struct Diagnostic {
  Severity severity = Severity::error;
  std::string code;     // "E0425", or empty
  std::string message;  // the header after "error[E0425]: "
  // Primary location, from the first "-->" line; empty file and zeros for a
  // message without one (a linker failure, a manifest cargo cannot read).
  std::string file;
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in characters
  // One past the last character that rustc's ^^^ marks under the primary
  // line; 0 when it cannot tell (a span over several lines, say).
  int end_column = 0;
  // Sub-diagnostics and "= note:" lines as "note: ...", "help: ...";
  // continuation lines joined with '\n'.
  std::vector<std::string> notes;
  // Who reported it: "clangd", "rust-analyzer"; empty for the build's own.
  std::string source;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

struct DiagnosticReport {
  std::vector<Diagnostic> diagnostics;
  int errors = 0;
  int warnings = 0;
};

// The diagnostics in a build log as the output panel shows it: terminal
// escapes and CR before LF are ignored. The closing summaries ("could not
// compile", "aborting due to", "`x` (bin "x") generated 1 warning", "N
// warnings emitted", "build failed, waiting ...") are not diagnostics; other
// messages without a location are, since a failed link or an unreadable
// manifest has nothing else to show. Reading stops at cargo's "Running"
// line: what follows is the program's own output.
DiagnosticReport parse_diagnostics(std::string_view log);

}  // namespace oak::build

#include "tooling/formatter.hpp"

#include "platform/process.hpp"
#include "util/text.hpp"

namespace oak::tooling {

// Any failure means "save unformatted", so it yields nothing and says nothing.
std::optional<std::string> format_rust_code(const std::string& text) {
  ProcessSpec spec;
  spec.program = "rustfmt";
  spec.stdin_bytes = text;  // fed while the output is read: no deadlock on large input
  spec.stderr_mode = OutputMode::Discard;
  auto run = run_process(spec);
  if (!run || !run->status.success()) return std::nullopt;
  std::string formatted = std::move(run->out);
  if (!is_valid_utf8(formatted) || trim_unicode_whitespace(formatted).empty()) return std::nullopt;
  return formatted;
}

}  // namespace oak::tooling

// The build-log reader: any log parses, the counts agree with the
// diagnostics, and places are sane; so do a failed link's rows, and a setup
// problem, when one is found, says what to do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "build/diagnostics.hpp"
#include "build/link_errors.hpp"
#include "build/setup_errors.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  const oak::build::DiagnosticReport report = oak::build::parse_diagnostics(log);
  int errors = 0;
  int warnings = 0;
  for (const auto& d : report.diagnostics) {
    (d.severity == oak::build::Severity::error ? errors : warnings) += 1;
    FUZZ_REQUIRE(d.line >= 0 && d.column >= 0 && d.end_column >= 0);
    // A place has a file; no file, no place.
    if (d.file.empty()) FUZZ_REQUIRE(d.line == 0 && d.column == 0);
    if (d.end_column != 0) FUZZ_REQUIRE(d.end_column > d.column);
  }
  FUZZ_REQUIRE(errors == report.errors);
  FUZZ_REQUIRE(warnings == report.warnings);
  // The log with CR LF line ends reads the same.
  std::string crlf;
  for (char c : log) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (log.find('\r') == std::string_view::npos)
    FUZZ_REQUIRE(oak::build::parse_diagnostics(crlf).diagnostics == report.diagnostics);

  const oak::build::DiagnosticReport linked = oak::build::with_link_problems(report);
  int linked_errors = 0;
  for (const auto& d : linked.diagnostics) {
    linked_errors += d.severity == oak::build::Severity::error ? 1 : 0;
    if (d.file.empty()) FUZZ_REQUIRE(d.line == 0 && d.column == 0);
  }
  FUZZ_REQUIRE(linked_errors == linked.errors && linked.warnings == report.warnings);

  if (const auto setup = oak::build::classify_setup_error(log, "/home/user/riscv_hal"))
    FUZZ_REQUIRE(setup->text.starts_with("⚠️ ") && setup->text.find('\n') == std::string::npos);
  return 0;
}

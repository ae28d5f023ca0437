/*
 * Replaces a failed link's single diagnostic with rows that name what went wrong, and reads region
 * rows back into numbers. with_link_problems() passes each link failure to link_rows(), which
 * walks the note lines and tries the overflow wording before the undefined symbol wording.
 * region_overflows() later parses the very text that overflow_row() builds, so the phrase
 * "overflowed by", the commas and the ending "bytes" form a format shared by both: change them
 * together.
 */
#include "build/link_errors.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace oak::build {
namespace {

// A comma goes in wherever the digits still to come are a multiple of three: for "1024" that is at
// i = 1, giving "1,024". The test i > 0 keeps "123" from becoming ",123".
std::string with_thousands(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string_view digits_at(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

// rust-lld: "section '.bss' will not fit in region 'RAM': overflowed by 1024 bytes"
// GNU ld:   "region `RAM' overflowed by 1024 bytes"
std::optional<std::string> overflow_row(std::string_view line) {
  const std::size_t by = line.find("overflowed by ");
  // The nearest "region " before the amount is the one meant. When `by` is npos this searches the
  // whole line, which does no harm because both results are checked next.
  const std::size_t region = line.rfind("region ", by);
  if (by == std::string_view::npos || region == std::string_view::npos) return std::nullopt;
  // 7 is the length of "region " and 14, below, that of "overflowed by ". In rust-lld's wording
  // this cuts out "'RAM': ", which the loop trims to "'RAM'".
  std::string_view name = line.substr(region + 7, by - region - 7);
  while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.remove_suffix(1);
  // Without two characters to drop, size() - 2 below would wrap around.
  if (name.size() < 2) return std::nullopt;
  name = name.substr(1, name.size() - 2);  // its quotes, '…' or `…'
  const std::string_view amount = digits_at(line.substr(by + 14));
  if (name.empty() || amount.empty()) return std::nullopt;
  return std::string(name) + " overflowed by " + with_thousands(amount) + " bytes";
}

// rust-lld: "rust-lld: error: undefined symbol: foo"
// GNU ld:   "main.rs:6: undefined reference to `foo'"
std::optional<std::string> undefined_symbol(std::string_view line) {
  constexpr std::string_view kLld = "undefined symbol: ";
  constexpr std::string_view kLd = "undefined reference to `";
  if (const std::size_t at = line.find(kLld); at != std::string_view::npos) {
    std::string_view name = line.substr(at + kLld.size());
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) return std::string(name);
  }
  if (const std::size_t at = line.find(kLd); at != std::string_view::npos) {
    const std::string_view rest = line.substr(at + kLd.size());
    // The last quote on the line closes the name, so a quote inside a symbol stays part of it.
    const std::size_t end = rest.rfind('\'');
    if (end != std::string_view::npos && end > 0) return std::string(rest.substr(0, end));
  }
  return std::nullopt;
}

// Splits the notes at newlines, since one note may hold the linker's whole output. The views point
// into d.notes, so `d` must outlive them.
std::vector<std::string_view> note_lines(const Diagnostic& d) {
  std::vector<std::string_view> lines;
  for (const std::string& note : d.notes) {
    std::string_view rest = note;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      lines.push_back(rest.substr(0, end));
      // Clamped because a last line without a newline has end == size(), and removing one
      // character more than there is would be undefined.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  return lines;
}

// The rows of one failed link; none when the linker named neither kind.
std::vector<Diagnostic> link_rows(const Diagnostic& failure) {
  std::vector<Diagnostic> rows;
  // Points into `rows`, which may reallocate when a row is added. That is why both branches that
  // call add() set it anew straight afterwards.
  Diagnostic* last_symbol = nullptr;
  // Returns the row that already has this message, so a symbol reported twice keeps one row and
  // gathers its places there.
  const auto add = [&rows](std::string message) -> Diagnostic* {
    for (Diagnostic& row : rows)
      if (row.message == message) return &row;
    Diagnostic& row = rows.emplace_back();
    row.message = std::move(message);
    return &row;
  };
  for (const std::string_view line : note_lines(failure)) {
    if (auto overflow = overflow_row(line)) {
      add(std::move(*overflow));
      last_symbol = nullptr;
    } else if (auto symbol = undefined_symbol(line)) {
      last_symbol = add("undefined symbol: " + *symbol);
      // GNU ld puts the place and the symbol on one line, so the line itself is the note; rust-lld
      // lists places on the lines below.
      if (line.find("undefined reference") != std::string_view::npos) last_symbol->notes.emplace_back(line);
    } else if (last_symbol && line.starts_with(">>> ")) {
      // rust-lld's places under its symbol; the object files between them
      // are build-hashed names that tell the model nothing.
      if (line.starts_with(">>> referenced by ")) last_symbol->notes.emplace_back(line);
    } else {
      // Another kind of line ends the symbol's block, so a later ">>> " line is not credited to
      // it.
      last_symbol = nullptr;
    }
  }
  return rows;
}

bool is_link_failure(const Diagnostic& d) {
  return d.severity == Severity::error && d.file.empty() && d.message.starts_with("linking with `") &&
         d.message.find("` failed") != std::string::npos;
}

}  // namespace

DiagnosticReport with_link_problems(DiagnosticReport report) {
  std::vector<Diagnostic> out;
  out.reserve(report.diagnostics.size());
  for (Diagnostic& d : report.diagnostics) {
    std::vector<Diagnostic> rows = is_link_failure(d) ? link_rows(d) : std::vector<Diagnostic>{};
    if (rows.empty()) {
      out.push_back(std::move(d));
    } else {
      for (Diagnostic& row : rows) out.push_back(std::move(row));
    }
  }
  report.diagnostics = std::move(out);
  // Counted afresh, since one failure may have become several rows.
  report.errors = report.warnings = 0;
  for (const Diagnostic& d : report.diagnostics) (d.severity == Severity::error ? report.errors : report.warnings) += 1;
  return report;
}

}  // namespace oak::build

namespace oak::build {

std::vector<RegionOverflow> region_overflows(const DiagnosticReport& report) {
  constexpr std::string_view kBy = " overflowed by ";
  std::vector<RegionOverflow> out;
  for (const Diagnostic& d : report.diagnostics) {
    if (d.severity != Severity::error || !d.file.empty() || !d.message.ends_with(" bytes")) continue;
    const std::size_t by = d.message.find(kBy);
    // The 6 is the length of " bytes". The last test makes sure the phrase and that ending do not
    // overlap, or the length computed below would wrap around.
    if (by == std::string::npos || by == 0 || by + kBy.size() + 6 > d.message.size()) continue;
    const std::string_view amount =
        std::string_view(d.message).substr(by + kBy.size(), d.message.size() - 6 - by - kBy.size());
    // For "RAM overflowed by 1,024 bytes" the amount is "1,024"; skipping the comma gives 1024.
    // Another character that is not a digit drops the row.
    std::uint64_t bytes = 0;
    bool digits = !amount.empty();
    for (const char c : amount) {
      if (c == ',') continue;
      if (c < '0' || c > '9') digits = false;
      else bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) out.push_back({d.message.substr(0, by), bytes});
  }
  return out;
}

}  // namespace oak::build

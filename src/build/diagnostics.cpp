#include "build/diagnostics.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "build/source_location.hpp"
#include "util/terminal_escapes.hpp"
#include "util/text.hpp"
#include "util/text_nav.hpp"

namespace oak::build {
namespace {

struct Header {
  Severity severity;
  std::string_view code;
  std::string_view message;
};

// "error[E0425]: message", "warning: message", at the start of the line.
std::optional<Header> parse_header(std::string_view line) {
  Severity severity;
  if (line.starts_with("error")) {
    severity = Severity::error;
    line.remove_prefix(5);
  } else if (line.starts_with("warning")) {
    severity = Severity::warning;
    line.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  std::string_view code;
  if (line.starts_with('[')) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    code = line.substr(1, close - 1);
    line.remove_prefix(close + 1);
  }
  if (!line.starts_with(": ")) return std::nullopt;
  return Header{severity, code, line.substr(2)};
}

bool is_summary(std::string_view message) {
  if (message.starts_with("aborting due to") || message.starts_with("could not compile `") ||
      message.starts_with("build failed"))
    return true;
  // "`demo` (bin "demo") generated 1 warning"
  if (message.starts_with('`') && message.find(") generated ") != std::string_view::npos) return true;
  // "2 warnings emitted"
  return !message.empty() && message[0] >= '0' && message[0] <= '9' &&
         message.find(" emitted") != std::string_view::npos;
}

std::string_view trim_left(std::string_view s) {
  const std::size_t at = s.find_first_not_of(' ');
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

bool is_cargo_running(std::string_view line) {
  return line.starts_with(' ') && trim_left(line).starts_with("Running ");
}

// "12 | code": the line number, and where its '|' stands.
std::optional<std::pair<int, std::size_t>> source_gutter(std::string_view line) {
  const std::size_t digits = line.find_first_not_of(' ');
  if (digits == std::string_view::npos || line[digits] < '0' || line[digits] > '9') return std::nullopt;
  std::size_t i = digits;
  int number = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && number < 100000000)
    number = number * 10 + (line[i++] - '0');
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '|') return std::nullopt;
  return std::pair{number, i};
}

std::string_view after_gutter(std::string_view line, std::size_t pipe) {
  return line.size() > pipe + 2 ? line.substr(pipe + 2) : std::string_view();
}

int code_points(std::string_view s) {
  int n = 0;
  for (const char c : s) n += is_utf8_continuation(c) ? 0 : 1;
  return n;
}

// The end column of the primary span from the ^^^ run under its source line.
// Both lines are drawn on one grid of cells after the gutter, wide
// characters taking two; the run is read only when it stands on its own
// (not the end of a "____^" line of a span over several lines).
int end_column_from_marker(std::string_view source, std::string_view marker, std::size_t pipe,
                           int column) {
  const std::string_view code = after_gutter(source, pipe);
  const std::string_view marks = after_gutter(marker, pipe);
  const std::size_t run_start = marks.find('^');
  if (run_start == std::string_view::npos || (run_start > 0 && marks[run_start - 1] != ' ')) return 0;
  std::size_t run_end = marks.find_first_not_of('^', run_start);
  if (run_end == std::string_view::npos) run_end = marks.size();

  std::size_t cells = 0, i = 0;
  const auto step = [&] {
    const std::size_t next = next_cluster(code, i);
    const std::string_view cluster = code.substr(i, next - i);
    cells += static_cast<std::size_t>(cluster_cells(cluster));
    i = next;
    // A byte that is not UTF-8 shows as one U+FFFD, so it is one character too.
    return std::max(1, code_points(cluster));
  };
  while (cells < run_start && i < code.size()) step();
  // A run that starts inside a wide character is not a span's mark.
  if (cells > run_start) return 0;
  // A span may reach past the end of the line (a missing `;`): one cell each.
  int chars = 0;
  cells = run_start;
  while (cells < run_end && i < code.size()) chars += step();
  if (cells < run_end) chars += static_cast<int>(run_end - cells);
  return column + chars;
}

class Parser {
 public:
  void line(std::string_view text) {
    if (auto header = parse_header(text)) {
      start(*header);
      return;
    }
    if (!current_) return;
    if (text.empty()) {
      current_ = nullptr;
      return;
    }
    if (text.starts_with("note: ") || text.starts_with("help: ")) {
      current_->notes.emplace_back(text);
      primary_ = false;
      note_open_ = true;
      return;
    }
    const bool expecting_marker = std::exchange(expect_marker_, false);
    const std::string_view body = trim_left(text);
    const bool was_note = std::exchange(note_open_, false);
    if (body.starts_with("--> ")) {
      if (primary_ && current_->file.empty()) take_location(body.substr(4));
    } else if (body.starts_with("::: ")) {
      primary_ = false;
    } else if (body.starts_with("= ")) {
      current_->notes.emplace_back(body.substr(2));
      note_open_ = true;
    } else if (const auto gutter = source_gutter(text)) {
      // Marks count only under the line of a place already read: before
      // it, line 0 would match a "0 |" gutter.
      if (primary_ && current_->line > 0 && gutter->first == current_->line && current_->end_column == 0) {
        source_line_ = text;
        pipe_ = gutter->second;
        expect_marker_ = true;
      }
    } else if (body.starts_with('|')) {
      if (expecting_marker && text.find('|') == pipe_)
        current_->end_column = end_column_from_marker(source_line_, text, pipe_, current_->column);
    } else if (was_note && !current_->notes.empty()) {
      // Indented continuation of a note (a linker's output, a list of types).
      if (!body.empty()) current_->notes.back().append("\n").append(body);
      note_open_ = true;
    }
  }

  DiagnosticReport finish() && {
    for (const Diagnostic& d : report_.diagnostics)
      (d.severity == Severity::error ? report_.errors : report_.warnings) += 1;
    return std::move(report_);
  }

 private:
  void start(const Header& header) {
    current_ = nullptr;
    if (is_summary(header.message)) return;
    Diagnostic& d = report_.diagnostics.emplace_back();
    d.severity = header.severity;
    d.code = header.code;
    d.message = header.message;
    current_ = &d;
    primary_ = true;
    note_open_ = false;
    expect_marker_ = false;
  }

  void take_location(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (auto loc = parse_location(text)) {
      current_->file = std::move(loc->file);
      current_->line = loc->line;
      current_->column = loc->column;
    }
  }

  DiagnosticReport report_;
  Diagnostic* current_ = nullptr;  // into report_.diagnostics, which grows only in start()
  bool primary_ = false;           // before the first sub-diagnostic or other file
  bool note_open_ = false;         // the last line belonged to a note
  bool expect_marker_ = false;     // the last line was the primary source line
  std::string source_line_;
  std::size_t pipe_ = 0;
};

}  // namespace

DiagnosticReport parse_diagnostics(std::string_view log) {
  const std::string text = strip_terminal_escapes(log);
  const std::string_view all = text;
  Parser parser;
  for (std::size_t begin = 0; begin < all.size();) {
    std::size_t end = all.find('\n', begin);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(begin, end - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (is_cargo_running(line)) break;
    parser.line(line);
    begin = end + 1;
  }
  return std::move(parser).finish();
}

}  // namespace oak::build

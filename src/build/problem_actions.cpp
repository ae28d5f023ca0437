#include "build/problem_actions.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "build/fix_prompt.hpp"
#include "codegen/code_file.hpp"
#include "codegen/model_backend.hpp"
#include "editor/go_to_line.hpp"
#include "editor/tab_diagnostics.hpp"
#include "editor/tab_editor.hpp"
#include "util/file_io.hpp"
#include "workspace/open_file.hpp"

namespace oak::build {
namespace {

bool same_but_line(const Diagnostic& a, const Diagnostic& b) {
  Diagnostic c = a;
  c.line = b.line;
  return c == b;
}

// Where the diagnostic is now: among those still in place, the one like it
// nearest its line as built.
int current_line(const std::vector<Diagnostic>& current, const Diagnostic& built) {
  int best = built.line;
  int best_distance = -1;
  for (const Diagnostic& d : current) {
    if (!same_but_line(d, built)) continue;
    const int distance = std::abs(d.line - built.line);
    if (best_distance < 0 || distance < best_distance) {
      best = d.line;
      best_distance = distance;
    }
  }
  return best;
}

// Opens `path` in a tab with the caret on (line, column), or where the
// diagnostic `moved` has gone with edits since the build.
void open_at(const OpenTarget& to, const std::filesystem::path& path, int line_number, int column, const Diagnostic* moved) {
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < to.documents.open_tabs.size() && !index; ++i)
    if (comparable_path(to.documents.open_tabs[i].path) == path) index = i;
  if (index) {
    to.documents.active_tab = index;
  } else if (const Status opened =
                 workspace::open_file_in_tabs(to.documents.open_tabs, to.documents.active_tab, path, to.max_open_bytes);
             !opened) {
    to.status.set("❌ Cannot open " + path.string() + ": " + opened.error().message);
    return;
  }
  Tab& tab = *to.documents.active();
  editor::TabEditor& ed = to.documents.editors.for_tab(tab);
  ed.model.bind(tab.text);
  if (moved) line_number = current_line(editor::tab_diagnostics(ed, tab.text, tab.path, to.problems), *moved);
  const editor::LineTarget target{static_cast<std::size_t>(std::max(1, line_number)),
                                  static_cast<std::size_t>(std::max(1, column))};
  ed.model.set_caret(editor::offset_of(ed.model.lines(), tab.text, target), false);
  ed.reveal_caret = true;
  // The user came to fix the line: typing goes there at once.
  ed.take_keyboard = true;
}

}  // namespace

void open_problem(const OpenTarget& to, const Diagnostic& diagnostic) {
  // A language server's: its file is named in full.
  if (!diagnostic.source.empty() && !diagnostic.file.empty()) {
    open_at(to, comparable_path(diagnostic.file), diagnostic.line, diagnostic.column, &diagnostic);
    return;
  }
  const BuildResult* result = to.problems.result();
  if (!result || diagnostic.file.empty()) return;
  open_at(to, result->resolve(diagnostic.file), diagnostic.line, diagnostic.column, &diagnostic);
}

void open_source_location(const OpenTarget& to, const SourceLocation& location) {
  const BuildResult* result = to.problems.result();
  const std::filesystem::path file(location.file);
  const std::filesystem::path path =
      result ? result->resolve(location.file) : comparable_path(file.is_absolute() ? file : to.current_folder / file);
  open_at(to, path, location.line, location.column, nullptr);
}

bool can_fix_with_model(const Problems& problems, bool busy) {
  const BuildResult* result = problems.result();
  return result && !result->setup_error && !result->report.diagnostics.empty() && !busy;
}

void fix_with_model(const Problems& problems, const codegen::RequestWiring& wiring, const GuiContextHandle& ctx) {
  if (const BuildResult* result = problems.result(); result && result->setup_error) {
    wiring.status.set(result->setup_error->text);
    return;
  }
  if (!can_fix_with_model(problems, wiring.busy.get())) return;
  std::optional<std::string> program;
  // The default protocol sends nothing but the prompt, so the program goes
  // in it; the others send the file themselves.
  if (protocol_of(wiring.settings) == ModelProtocol::oakbench) {
    const std::filesystem::path target = code_target(wiring.open_folders.get());
    // A target that must not be read is refused by the request itself, which
    // says why.
    if (!code_target_refusal(target))
      if (auto text = read_regular_file(target, wiring.settings.max_open_bytes); text && !text->more)
        program = std::move(text->bytes);
  }
  const DiagnosticReport& report = problems.result()->report;
  codegen::send_prompt(wiring, ctx, fix_prompt(report, program), fix_note(report));
}

}  // namespace oak::build

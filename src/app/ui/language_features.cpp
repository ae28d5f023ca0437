#include "app/ui/language_features.hpp"

#include <imgui.h>

#include <functional>

#include "app/my_app.hpp"
#include "build/build_result.hpp"
#include "editor/tab_editor.hpp"
#include "lsp/client.hpp"

namespace oak::ui {
namespace {

lsp::ui::AssistFrame frame_of(MyApp& app, Tab& tab, editor::TabEditor& editor, const lsp::AssistServices& services) {
  return {app.assist, app.language_servers, tab, editor, services,
          [&app, &tab, &editor](std::size_t line) {
            // The server's own diagnostics of the line, as it can match them.
            nlohmann::json out = nlohmann::json::array();
            const std::filesystem::path path = build::comparable_path(tab.path);
            for (const auto& [file, diagnostics] : app.language_servers.diagnostics()) {
              if (build::comparable_path(file) != path || !diagnostics) continue;
              for (const build::Diagnostic& d : diagnostics->items) {
                if (d.line < 1 || static_cast<std::size_t>(d.line - 1) != line) continue;
                const std::size_t start = editor.model.offset_at(line, d.column - 1);
                const std::size_t end =
                    d.end_column > d.column ? editor.model.offset_at(line, d.end_column - 1) : start;
                const auto a = app.language_servers.position(tab.path, start);
                const auto b = app.language_servers.position(tab.path, end);
                if (!a || !b) continue;
                out.push_back({{"range", lsp::to_json(lsp::Range{*a, *b})},
                               {"severity", d.severity == build::Severity::error ? 1 : 2},
                               {"message", d.message},
                               {"source", d.source.empty() ? diagnostics->source : d.source}});
              }
            }
            return out;
          }};
}

}  // namespace

EditorAssist::EditorAssist(MyApp& app, Tab& tab, editor::TabEditor& editor, const GuiContextHandle& ctx)
    : app_(app), tab_(tab), editor_(editor), ctx_(ctx), services_(app.assist_services()) {}

editor::ui::KeyIntercept EditorAssist::intercept() {
  return [this](editor::EditorModel&) {
    lsp::ui::AssistFrame f = frame_of(app_, tab_, editor_, services_);
    return lsp::ui::take_keys(f, typed_);
  };
}

void EditorAssist::decorate(const editor::ui::EditorPaint& paint) {
  geometry_.origin = paint.origin;
  geometry_.cell_width = paint.cell_width;
  geometry_.line_height = paint.line_height;
  drawn_ = true;
  if (app_.assist.inlay_hints_enabled && paint.draw_list)
    lsp::ui::draw_inlay_hints(app_.assist.inlay_hints(app_.language_servers, tab_, editor_.model), editor_.model,
                              *paint.draw_list, geometry_, paint.first_line, paint.last_line);
}

void EditorAssist::after() {
  if (!drawn_) return;
  geometry_.hovered = ImGui::IsItemHovered();
  lsp::ui::AssistFrame f = frame_of(app_, tab_, editor_, services_);
  lsp::ui::draw_over_editor(f, geometry_, typed_, ctx_);
}

}  // namespace oak::ui

/*
 * Connects the language-server features to the Edit menu and to a single editor. The menu acts on
 * the active tab at its caret. EditorAssist wraps one editor for one frame: its key intercept runs
 * inside the editor, decorate() records where the text was painted, and after() uses that geometry
 * to draw on top.
 */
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
  return {app.assist, app.language_servers, tab, editor, services};
}

}  // namespace

void language_menu_items(MyApp& app) {
  Tab* tab = app.documents.active();
  // When this is true, `tab` and `ed` are both non-null. A disabled item reports no click, so the
  // branches guarded by it may dereference them.
  const bool served = tab && app.language_servers.server_for(tab->path) != nullptr;
  editor::TabEditor* ed = tab ? &app.documents.editors.for_tab(*tab) : nullptr;
  // Binds the model to the tab's text before any item below reads the model or its caret.
  if (ed) ed->model.bind(tab->text);
  const auto item = [](const char* label, const char* keys, bool enabled) {
    return ImGui::MenuItem(label, keys, false, enabled);
  };
  const lsp::AssistServices services = app.assist_services();
  // Each gives the keyboard back to the editor, where its answer shows.
  if (item("Complete", "Ctrl+Space", served)) {
    app.assist.complete(app.language_servers, *tab, ed->model);
    ed->take_keyboard = true;
  }
  if (item("Go to Definition", "F12", served)) app.assist.go_to_definition(app.language_servers, *tab, ed->model.caret(), services);
  if (item("Go Back", "Alt+Left", app.assist.can_go_back())) app.assist.go_back(services);
  if (item("Find References", "Shift+F12", served))
    app.assist.find_references(app.language_servers, *tab, ed->model.caret(), services);
  if (item("Rename Symbol", "F2", served)) app.assist.start_rename(*tab, ed->model.caret());
  if (item("Quick Fix", "Ctrl+.", served)) {
    app.assist.code_actions(app.language_servers, *tab, ed->model, services);
    ed->take_keyboard = true;
  }
  ImGui::MenuItem("Inlay Hints", nullptr, &app.assist.inlay_hints_enabled);
}

EditorAssist::EditorAssist(MyApp& app, Tab& tab, editor::TabEditor& editor, const GuiContextHandle& ctx)
    : app_(app), tab_(tab), editor_(editor), ctx_(ctx), services_(app.assist_services()) {}

editor::ui::KeyIntercept EditorAssist::intercept() {
  // The lambda captures `this`, so this object must outlive the editor call that receives it.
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
  // Without a call to decorate() in this frame there is no geometry to place anything by.
  if (!drawn_) return;
  // This asks about the item submitted last, so no other widget may come between the editor and
  // after().
  geometry_.hovered = ImGui::IsItemHovered();
  lsp::ui::AssistFrame f = frame_of(app_, tab_, editor_, services_);
  lsp::ui::draw_over_editor(f, geometry_, typed_, ctx_);
}

}  // namespace oak::ui

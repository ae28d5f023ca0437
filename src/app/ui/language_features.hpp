#pragma once

#include <string>

#include "editor/ui/code_editor.hpp"
#include "lsp/ui/assist_ui.hpp"
#include "util/gui_context.hpp"

namespace oak {
class MyApp;
struct Tab;
}  // namespace oak

namespace oak::ui {

// The Edit menu's items of the language features (appended at its end).
void language_menu_items(MyApp& app);

// The language features around one editor this frame: hand `intercept`
// and `decorate` to the editor, then call `after()` once it is drawn.
class EditorAssist {
 public:
  EditorAssist(MyApp& app, Tab& tab, editor::TabEditor& editor, const GuiContextHandle& ctx);
  editor::ui::KeyIntercept intercept();
  // Draws the inlay hints and notes where the text is.
  void decorate(const editor::ui::EditorPaint& paint);
  void after();

 private:
  MyApp& app_;
  Tab& tab_;
  editor::TabEditor& editor_;
  GuiContextHandle ctx_;
  lsp::AssistServices services_;
  lsp::ui::EditorGeometry geometry_;
  bool drawn_ = false;
  std::string typed_;
};

}  // namespace oak::ui

#pragma once

#include <imgui.h>

#include <string>

#include "app/gui_context.hpp"

namespace oak::editor {
struct TabEditor;
}

namespace oak::editor::ui {

struct CodeEditorLook {
  ImU32 text = IM_COL32_WHITE;  // text without colouring
  ImU32 caret = IM_COL32_WHITE;
  ImU32 background = IM_COL32_BLACK;
  ImU32 selection = IM_COL32(60, 100, 160, 160);
};

// The code editor of one tab, bound to `text` (the tab's own string: every
// edit lands in it at once). Fills at least `min_size` and grows with the
// text; only the visible lines are drawn. Registered with the toolkit under
// `label`. Returns the height of one line, which the line-number column
// beside it uses.
float code_editor(const char* label, TabEditor& editor, std::string& text, ImVec2 min_size,
                  const CodeEditorLook& look, const GuiContextHandle& ctx);

}  // namespace oak::editor::ui

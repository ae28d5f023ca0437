#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <string>

#include "util/gui_context.hpp"

namespace oak::editor {
struct TabEditor;
class EditorModel;
}  // namespace oak::editor

namespace oak::editor::ui {

struct CodeEditorLook {
  ImU32 text = IM_COL32_WHITE;  // text without colouring
  ImU32 caret = IM_COL32_WHITE;
  ImU32 background = IM_COL32_BLACK;
  ImU32 selection = IM_COL32(60, 100, 160, 160);
};

// What a decoration drawn over the editor needs: where the text is and
// which lines show.
struct EditorPaint {
  ImDrawList* draw_list = nullptr;
  ImVec2 origin;  // top-left corner of the first line's first cell
  float cell_width = 0.0f;
  float line_height = 0.0f;
  std::size_t first_line = 0;  // the visible lines, [first_line, last_line)
  std::size_t last_line = 0;
  const EditorModel* model = nullptr;  // bound to the tab's text
};
using EditorDecoration = std::function<void(const EditorPaint&)>;
// Keys a popup over the editor takes first (Up and Down in a list, say):
// called while the editor has the keyboard, before its own keys; true when
// it took this frame's keys.
using KeyIntercept = std::function<bool(EditorModel&)>;

// The code editor of one tab, bound to `text` (the tab's own string: every
// edit lands in it at once). Fills at least `min_size` and grows with the
// text; only the visible lines are drawn. Registered with the toolkit under
// `label`. `decorate` draws over the visible lines after the text. Returns
// the height of one line, which the line-number column beside it uses.
float code_editor(const char* label, TabEditor& editor, std::string& text, ImVec2 min_size,
                  const CodeEditorLook& look, const GuiContextHandle& ctx, const EditorDecoration& decorate = {},
                  const KeyIntercept& intercept = {});

}  // namespace oak::editor::ui

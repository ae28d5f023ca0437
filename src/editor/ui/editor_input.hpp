#pragma once

#include <cstddef>

namespace oak::editor {
class EditorModel;
}

namespace oak::editor::ui {

// Applies this frame's keys and typed characters to `model` (the editor has
// the keyboard). The clipboard goes through the toolkit. Returns true when
// anything was done, so the caller can bring the caret into view.
bool apply_keyboard(EditorModel& model, std::size_t page_lines);

// Claims the keys the editor handles itself while it is active (Tab among
// them, so that Tab indents instead of moving the focus).
void claim_editor_keys();

}  // namespace oak::editor::ui

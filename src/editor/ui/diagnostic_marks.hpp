#pragma once

#include <vector>

#include "build/diagnostics.hpp"
#include "editor/ui/code_editor.hpp"

namespace oak::editor::ui {

// Over the visible lines: a mark left of each line with diagnostics and a
// wavy line under each reported span (red for errors, yellow for warnings);
// hovering either shows the message and its notes.
void draw_diagnostic_marks(const EditorPaint& paint, const std::vector<build::Diagnostic>& diagnostics);

}  // namespace oak::editor::ui

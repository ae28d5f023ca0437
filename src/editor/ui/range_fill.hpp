#pragma once

#include <imgui.h>

#include <cstddef>

namespace oak::editor {
class EditorModel;
}

namespace oak::editor::ui {

struct LaidOutText;

// Fills the cells of bytes [lo, hi) of the model's text, one rectangle for
// each of its lines within [first, last) (the lines in view); a range that
// runs on past a line's end shows one cell for the line break.
void fill_text_range(ImDrawList& dl, const EditorModel& model, const LaidOutText& lt, ImVec2 origin,
                     std::size_t first, std::size_t last, std::size_t lo, std::size_t hi, ImU32 colour);

}  // namespace oak::editor::ui

#pragma once

#include <imgui.h>

#include <cstddef>

namespace oak::editor {
struct TabEditor;
}

namespace oak::editor::ui {

struct LaidOutText;

// Amber reads on the dark and the light theme's background, and apart from
// the blue of the selection.
inline constexpr ImU32 kFindMarkColour = IM_COL32(230, 170, 40, 70);
inline constexpr ImU32 kCurrentFindMarkColour = IM_COL32(255, 150, 0, 165);

// Behind the text of lines [first, last) (those in view): a translucent
// mark on each of the find bar's matches, a stronger one on the match the
// selection stands on. Matches are searched again first if the text changed
// since the bar last asked.
void draw_find_marks(ImDrawList& dl, TabEditor& editor, const LaidOutText& lt, ImVec2 origin,
                     std::size_t first, std::size_t last);

}  // namespace oak::editor::ui

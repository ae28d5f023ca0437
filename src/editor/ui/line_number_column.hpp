#pragma once

#include <imgui.h>

#include <string_view>

namespace oak::ui {

// The numbers 1..n of `text`'s lines (n by the line-count rule), right-aligned
// in three characters, small and dimmed, one per editor line of height
// `line_height` so that they line up with the text beside them. Only the
// visible ones are drawn; the column takes its full height in the layout.
// Returns the column's width.
float draw_line_numbers(std::string_view text, float line_height, ImU32 colour);

}  // namespace oak::ui

#pragma once

#include <imgui.h>

#include <string_view>

namespace oak::ui {

// Width of the line-number column for `text`.
float line_number_column_width(std::string_view text);

// The numbers 1..n of `text`'s lines (n by the line-count rule), right-aligned
// in three characters, small and dimmed, one per editor line of height
// `line_height` so that they line up with the text beside them. Only the
// visible ones are drawn; the column takes its full height in the layout.
void draw_line_numbers(std::string_view text, float line_height, ImU32 colour);

}  // namespace oak::ui

#pragma once

#include <imgui.h>

#include "util/output_view.hpp"

namespace oak::ui {

// The output log as a read-only text labelled "##output", in the current
// font, filling the space left or as large as the text: only the lines in
// view are laid out and drawn. It selects
// with the mouse (drag, Shift+click, double-click for a word) and takes
// Ctrl+A and Ctrl+C while its window has the focus.
void draw_log_view(OutputViewState& view);

}  // namespace oak::ui

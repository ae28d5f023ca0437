#pragma once

#include <cstddef>

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// The central panel, drawn into the current window: the tab strip, the
// framed editor of the active tab and the framed prompt bar, all in one
// scroll area.
void draw_central_panel(MyApp& app, const GuiContextHandle& ctx);

// One selectable label and one "[X]" per tab; a close is applied after the
// whole strip has been drawn.
void draw_tab_strip(MyApp& app);

// The frame of tab `index`: header, line numbers and the code editor.
void draw_editor_frame(MyApp& app, const GuiContextHandle& ctx, std::size_t index);

}  // namespace oak::ui

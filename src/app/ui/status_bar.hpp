#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// The bar along the window's bottom edge: what runs (with a spinner and its
// seconds), the status line, the build folder, the problem counts, the
// model and protocol.
void draw_status_bar(MyApp& app, const GuiContextHandle& ctx);

// Its height for the current font.
float status_bar_height();

}  // namespace oak::ui

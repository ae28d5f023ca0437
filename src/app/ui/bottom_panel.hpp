#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// The views of the bottom panel, in their tabs' order: the one place where a
// new view (serial monitor, memory report, ...) is added. Once per window,
// before its first frame draws; later calls do nothing.
void register_bottom_views(MyApp& app);

// Bottom panel: its views as tabs, the shown one drawn under them.
void draw_bottom_panel(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak::ui

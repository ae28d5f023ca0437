#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;

// The four menus and the board-script button, inside the top panel's menu
// bar; each item acts in the frame it is clicked. Also handles the window's keys
// (ui/shortcuts.hpp).
void draw_menu_bar(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak

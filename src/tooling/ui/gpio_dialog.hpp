#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;

// The "⚙️ Create GPIO Project" window, shown while show_gpio_dialog is set.
void draw_gpio_window(MyApp& app, const GuiContextHandle& ctx);

// The window's contents: the two fields and the OK / Cancel row.
void draw_gpio_dialog(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak

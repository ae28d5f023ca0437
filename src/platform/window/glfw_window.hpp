#pragma once

#include "util/gui_context.hpp"
#include "util/result.hpp"

namespace oak {
class MyApp;

// Opens the native window titled `title` and runs the event loop until it
// closes, drawing `app` whenever there is input or a repaint request.
Status run_native_window(const char* title, MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak

#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;

// The prompt field and its "Run Prompt" button, drawn into the current
// layout; Enter in the field or the button starts a request while no other
// work is running.
void render_prompt_bar(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak

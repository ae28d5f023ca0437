#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;

// The model server's protocol and model, with a list of the server's models
// to choose from (fetched when the list opens, or with "🔄"). A choice holds
// for this run.
void draw_model_picker(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak

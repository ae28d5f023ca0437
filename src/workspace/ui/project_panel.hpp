#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// The left panel: "📂 Project Files" and one collapsible tree per open
// folder ("Rust_Project" in the working folder when none is open).
void render_project_panel(MyApp& app);

}  // namespace oak::ui

#pragma once

#include <optional>

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// The panel sizes and the bottom view of the last run, put back before the
// window's first frame lays out its panels.
void restore_panels(MyApp& app);

// What the window shows now, written to the state file once it changed (at
// most once a second; the window asks for a frame when a write is due).
void keep_window_state(MyApp& app, const GuiContextHandle& ctx, const std::optional<WindowGeometry>& geometry);

// What the last frame showed, written at once: the window is closing.
void save_window_state(MyApp& app);

}  // namespace oak::ui

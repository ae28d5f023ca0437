/*
 * Carries panel sizes, the shown bottom view and the window geometry between the GUI and the app's
 * window memory. Restoring fills the toolkit's storage before the first layout; after that each
 * frame hands over a snapshot, and closing flushes the last one. Restoring and snapshots must run
 * between panels, because the storage and ids belong to the current window.
 */
#include "app/ui/remembered_window.hpp"

#include <imgui.h>

#include <chrono>
#include <string>

#include "app/my_app.hpp"
#include "app/ui/panel_layout.hpp"
#include "app/window_memory.hpp"

namespace oak::ui {
namespace {

// The ids the frame passes to remembered_size(); an id that differs would read as 0 below and not
// be kept.
constexpr const char* kPanels[] = {"file_tree", "settings_panel", "terminal_output"};

session::WindowState state_now(MyApp& app, const std::optional<WindowGeometry>& geometry) {
  session::WindowState state = window_state_now(app);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  for (const char* id : kPanels) {
    const float size = storage->GetFloat(ImGui::GetID(id), 0.0f);
    if (size > 0.0f) state.panels[id] = size;
  }
  state.bottom_view = app.bottom_views.shown();
  // A window not yet mapped reports nothing worth keeping.
  if (geometry && geometry->width > 0 && geometry->height > 0)
    state.window = session::WindowState::Geometry{geometry->width, geometry->height, geometry->x, geometry->y};
  else
    state.window = app.window_memory.restored().window;
  return state;
}

// Starts on a line of its own: after "abc" without a newline, "x" gives "abc", then "x".
void log_line(MyApp& app, const std::string& line) {
  const std::string log = app.output.get();
  app.output.append((log.empty() || log.ends_with('\n') ? "" : "\n") + line + "\n");
}

}  // namespace

void restore_panels(MyApp& app) {
  const session::WindowState& restored = app.window_memory.restored();
  // The entry exists from here on, so the default given at layout no longer applies.
  for (const auto& [id, size] : restored.panels) remembered_size(id.c_str(), 0.0f) = size;
  if (!restored.bottom_view.empty()) app.bottom_views.show(restored.bottom_view);
}

void keep_window_state(MyApp& app, const GuiContextHandle& ctx, const std::optional<WindowGeometry>& geometry) {
  const auto tick = app.window_memory.tick(state_now(app, geometry), std::chrono::steady_clock::now());
  if (tick.due && ctx) ctx->request_repaint_at(*tick.due);
  if (tick.failure) log_line(app, *tick.failure);
}

void save_window_state(MyApp& app) {
  // Nothing is left to tell a failure to: the window is gone.
  (void)app.window_memory.flush();
}

}  // namespace oak::ui

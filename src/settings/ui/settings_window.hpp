#pragma once

#include <functional>
#include <optional>
#include <string>

#include "settings/settings_state.hpp"

namespace oak::ui {

struct SettingsWindowModel {
  // none: back to the default.
  std::function<void(const std::string& name, std::optional<std::string> typed)> change;
  std::function<void()> open_file;
  // Drawn under the model server's URL: the connection test.
  std::function<void()> under_url;
};

// "⚙️ Settings", while it is open: every setting with its value, where it
// comes from and a field to change it; a change is written to
// settings.toml when the field is left (Enter, a click elsewhere) and
// applies at once. A value an OAKBENCH_* variable sets is read-only.
void draw_settings_window(SettingsState& state, const SettingsWindowModel& model);

}  // namespace oak::ui

/*
 * Draws the side panel with the quick settings and a read-only list of the values in effect, and
 * the separate settings window. The panel's button only sets a flag in the settings state that the
 * window shares. Choices made in either go back through callbacks or direct calls to the settings
 * actions, which get the setting's name and its new value.
 */
#include <imgui.h>

#include <string>

#include "app/my_app.hpp"
#include "app/settings_actions.hpp"
#include "codegen/ui/connection_test.hpp"
#include "codegen/ui/model_picker.hpp"
#include "settings/ui/settings_window.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"

namespace oak::ui {

void draw_settings_panel(MyApp& app) {
  heading("⚙️ Settings");
  // First, so it keeps its place whatever the panel holds below.
  if (ImGui::Button("⚙️ Change Settings...")) app.settings_state.window.open = true;
  // The checkbox has already flipped the flag when it returns true, so the new theme is both
  // installed and stored.
  if (ImGui::Checkbox("Dark Theme", &app.dark_theme)) {
    install_visuals(app.dark_theme);
    choose_setting(app, "theme", app.dark_theme ? "dark" : "light");
  }
  // Changes the flag in memory only; unlike the theme, it is not passed to choose_setting().
  ImGui::Checkbox("Auto-Scroll Output", &app.auto_scroll);

  ImGui::Spacing();
  ImGui::Separator();
  draw_model_picker(app.settings, app.codegen, app.jobs,
                    [&app](const std::string& name) { choose_setting(app, "model", name); });
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("Settings in effect (settings.toml, OAKBENCH_* variables):");
  for (const auto& [name, value] : settings_rows(app.settings)) {
    ImGui::TextDisabled("%s", name.c_str());
    ImGui::Indent();
    want_glyphs(value, ImGui::GetFont());
    // Drawn unformatted, so a percent sign in a value stays plain text.
    ImGui::TextUnformatted(value.empty() ? "(not set)" : value.c_str());
    ImGui::Unindent();
  }
  ImGui::PopTextWrapPos();
}

// Runs outside the panels in every frame, open or not; the callbacks hold the app by reference and
// are handed over anew each time.
void draw_settings_editor(MyApp& app) {
  const auto change = [&app](std::string_view name, const std::string& value) { change_setting(app, name, value); };
  draw_settings_window(app.settings_state,
                       {
                           .change = [&app](const std::string& name,
                                            std::optional<std::string> typed) { change_setting(app, name, typed); },
                           .open_file = [&app] { open_settings_file(app); },
                           .under_url = [&app, change] { draw_connection_test(app.codegen, app.jobs, app.settings, change); },
                       });
}

}  // namespace oak::ui

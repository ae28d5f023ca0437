#include <imgui.h>

#include <string>

#include "app/my_app.hpp"
#include "codegen/ui/model_picker.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"

namespace oak::ui {

void draw_settings_panel(MyApp& app) {
  heading("⚙️ Settings");
  if (ImGui::Checkbox("Dark Theme", &app.dark_theme)) install_visuals(app.dark_theme);
  ImGui::Checkbox("Auto-Scroll Output", &app.auto_scroll);

  ImGui::Spacing();
  ImGui::Separator();
  draw_model_picker(app.settings, app.codegen, app.jobs);
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("Settings in effect (settings.toml, OAKBENCH_* variables):");
  for (const auto& [name, value] : settings_rows(app.settings)) {
    ImGui::TextDisabled("%s", name.c_str());
    ImGui::Indent();
    want_glyphs(value, ImGui::GetFont());
    ImGui::TextUnformatted(value.empty() ? "(not set)" : value.c_str());
    ImGui::Unindent();
  }
  ImGui::PopTextWrapPos();
}

}  // namespace oak::ui

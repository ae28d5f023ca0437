#include "tooling/ui/gpio_dialog.hpp"

#include <imgui.h>

#include "app/my_app.hpp"
#include "tooling/gpio_generator.hpp"
#include "ui/panels.hpp"

namespace oak {

void draw_gpio_window(MyApp& app, const GuiContextHandle& ctx) {
  if (!app.show_gpio_dialog) return;
  // Only its own buttons close it.
  if (ImGui::Begin("⚙️ Create GPIO Project", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings)) {
    draw_gpio_dialog(app, ctx);
  }
  ImGui::End();
}

void draw_gpio_dialog(MyApp& app, const GuiContextHandle& ctx) {
  ui::label("Enter Project Name:");
  ImGui::SetNextItemWidth(280);
  ui::text_field("##gpio_project_name", app.gpio_project_name);
  ui::label("Enter Pin Value (e.g., pin13):");
  ImGui::SetNextItemWidth(280);
  ui::text_field("##gpio_pin", app.gpio_pin);
  if (ImGui::Button("✅ OK")) {
    start_gpio_generation(app.jobs, gpio_job_for(app.gpio_project_name, app.gpio_pin, app.settings.gpio_template_url,
                                                 app.output, app.status, app.open_folders, ctx));
    app.show_gpio_dialog = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("❌ Cancel")) app.show_gpio_dialog = false;
}

}  // namespace oak

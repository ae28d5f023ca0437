/*
 * Draws the project dialog in immediate mode: the fields are references, so typing and closing
 * change the caller's own variables, and the next frame reads them back.
 */
#include "tooling/ui/gpio_dialog.hpp"

#include <imgui.h>

#include "ui/panels.hpp"

namespace oak {

void draw_gpio_window(const GpioDialogFields& fields, const std::function<void()>& generate) {
  if (!fields.show) return;
  // Only its own buttons close it.
  if (ImGui::Begin("⚙️ Create GPIO Project", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings)) {
    draw_gpio_dialog(fields, generate);
  }
  // ImGui wants End after Begin even when Begin returns false, so this stays outside the if.
  ImGui::End();
}

void draw_gpio_dialog(const GpioDialogFields& fields, const std::function<void()>& generate) {
  ui::label("Enter Project Name:");
  ImGui::SetNextItemWidth(280);
  ui::text_field("##gpio_project_name", fields.project_name);
  ui::label("Enter Pin Value (e.g., pin13):");
  ImGui::SetNextItemWidth(280);
  ui::text_field("##gpio_pin", fields.pin);
  if (ImGui::Button("✅ OK")) {
    generate();
    // Closes whatever generate did, as it returns no result.
    fields.show = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("❌ Cancel")) fields.show = false;
}

}  // namespace oak

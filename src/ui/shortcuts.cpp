/*
 * Tests a shortcut against ImGui's input for the frame; exact modifiers keep Ctrl+Shift+Tab from
 * also firing next_tab.
 */
#include "ui/shortcuts.hpp"

#include <imgui.h>

namespace oak::ui {

bool pressed(const Shortcut& shortcut, bool repeat) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl != shortcut.ctrl || io.KeyShift != shortcut.shift || io.KeyAlt || io.KeySuper) return false;
  return ImGui::IsKeyPressed(shortcut.key, repeat);
}

}  // namespace oak::ui

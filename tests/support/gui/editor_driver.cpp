/*
 * Turns a line and column of editor text into pixels and sends mouse input there through the
 * harness. Positions come from the box of the one widget labelled code_editor in the last drawn
 * frame, so a frame must have run first. If it is not found, find() fails the test and the
 * coordinates come back as -1.
 */
#include "support/gui/editor_driver.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string_view>

#include "ui/fonts.hpp"

namespace oak::testing {

namespace {

constexpr float kLineHeight = 14.0f;

float cell_width() {
  ImFont* font = ui::font(ui::FontRole::Mono);
  return font->GetCharAdvance('M') * (kLineHeight / font->FontSize);
}

}  // namespace

ImVec2 EditorDriver::at(std::size_t line, int column) const {
  const auto item = h_.find("code_editor");
  if (!item) return ImVec2(-1, -1);
  const float cell = cell_width();
  return ImVec2(item->rect.Min.x + static_cast<float>(column) * cell + 0.25f * cell,
                item->rect.Min.y + (static_cast<float>(line) + 0.5f) * kLineHeight);
}

ImRect EditorDriver::cells(std::size_t line, int column0, int column1) const {
  const auto item = h_.find("code_editor");
  if (!item) return ImRect(-1, -1, -1, -1);
  const float cell = cell_width();
  const float top = item->rect.Min.y + static_cast<float>(line) * kLineHeight;
  return ImRect(item->rect.Min.x + static_cast<float>(column0) * cell, top,
                item->rect.Min.x + static_cast<float>(column1) * cell, top + kLineHeight);
}

void EditorDriver::click(std::size_t line, int column, bool shift) {
  ImGui::SetCurrentContext(h_.context());
  ImGui::GetIO().KeyShift = shift;
  h_.click_at(at(line, column));
  ImGui::GetIO().KeyShift = false;
}

void EditorDriver::double_click(std::size_t line, int column) {
  h_.move_mouse(at(line, column));
  ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < 2; ++i) {
    io.MouseDown[0] = true;
    h_.frame();
    io.MouseDown[0] = false;
    h_.frame();
  }
}

void EditorDriver::drag(std::size_t line0, int column0, std::size_t line1, int column1) {
  const ImVec2 to = at(line1, column1);
  h_.move_mouse(at(line0, column0));
  ImGuiIO& io = ImGui::GetIO();
  io.MouseDown[0] = true;
  h_.frame();
  io.MousePos = to;
  h_.frame();
  io.MouseDown[0] = false;
  h_.frame();
}

ImGuiWindow* EditorDriver::scroll_window() const {
  for (ImGuiWindow* w : h_.context()->Windows)
    if (std::string_view(w->Name).find("/editor_scroll") != std::string_view::npos && w->WasActive) return w;
  return nullptr;
}

}  // namespace oak::testing

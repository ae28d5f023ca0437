/*
 * Draws the line numbers beside the editor text, limited to the rows inside the window's clip
 * rectangle. The numbers are painted at computed positions without moving the layout cursor, and
 * one dummy item at the end reserves the whole column, so scrolling works as if every row had been
 * drawn.
 */
#include "editor/ui/line_number_column.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/line_numbers.hpp"
#include "ui/fonts.hpp"

namespace oak::ui {
namespace {

ImFont* number_font() {
  ImFont* f = font(FontRole::MonoSmall);
  return f ? f : ImGui::GetFont();
}

float label_width(std::size_t lines) {
  ImFont* f = number_font();
  const std::string widest = editor::line_number_label(std::max<std::size_t>(lines, 1));
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, widest.c_str()).x;
}

}  // namespace

float draw_line_numbers(std::string_view text, float line_height, ImU32 colour) {
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImFont* f = number_font();
  const std::size_t n = editor::count_lines(text);
  const ImVec2 origin = window->DC.CursorPos;
  const float width = label_width(n);

  const ImRect clip = window->ClipRect;
  // With 14-pixel lines and a clip from 30 to 100 pixels below the origin, first is 2 and last is
  // 8, so numbers 3 to 8 are drawn, including the partly visible rows at both ends.
  const float first_row = std::floor((clip.Min.y - origin.y) / line_height);
  const std::size_t first = first_row < 0 ? 0 : static_cast<std::size_t>(first_row);
  const float last_row = std::ceil((clip.Max.y - origin.y) / line_height);
  // A negative value means the column starts below the visible area. Last is then 0 and the loop
  // does not run.
  const std::size_t last = last_row < 0 ? 0 : std::min(n, static_cast<std::size_t>(last_row));
  // Centres the smaller digits in the row, rounded down to whole pixels.
  const float dy = std::floor((line_height - f->FontSize) / 2.0f);

  ImGui::PushID("line_numbers");
  for (std::size_t k = first + 1; k <= last; ++k) {
    const std::string label = editor::line_number_label(k);
    const ImVec2 pos(origin.x, origin.y + static_cast<float>(k - 1) * line_height + dy);
    window->DrawList->AddText(f, f->FontSize, pos, colour, label.c_str(), label.c_str() + label.size());
    // Each number is an item of its own, so tests can find it by its text.
    const ImGuiID id = window->GetID(static_cast<int>(k));
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + f->FontSize));
    // The items are kept out of keyboard navigation, so moving the focus does not stop at each
    // number.
    ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_NoNav);
    IMGUI_TEST_ENGINE_ITEM_INFO(id, label.c_str(), 0);
  }
  ImGui::PopID();
  ImGui::Dummy(ImVec2(width, static_cast<float>(n) * line_height));
  return width;
}

}  // namespace oak::ui

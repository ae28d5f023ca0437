/*
 * Finds the source location under the mouse in a log that is already drawn, underlines it and
 * opens it on a click. Each call searches just the line the pointer is on and keeps nothing for
 * the next.
 */
#include "build/ui/log_links.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "build/problem_actions.hpp"
#include "build/source_location.hpp"

namespace oak::ui {

// Must run right after the log's item is submitted, since the hover test takes the rectangle of
// ImGui's last item.
void log_links(const build::OpenTarget& open, std::string_view log, const std::vector<std::size_t>& line_starts, ImVec2 text_origin,
               float line_height) {
  // The log is a child window of its own that takes the keyboard on the
  // press, so "hovered" is asked of the windows rather than of the item.
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (!hovered || line_starts.empty()) return;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const float row = std::floor((mouse.y - text_origin.y) / line_height);
  // Checked while still a float: a negative row cast to size_t would be undefined.
  if (row < 0 || row >= static_cast<float>(line_starts.size())) return;
  const auto line = static_cast<std::size_t>(row);
  const std::size_t start = line_starts[line];
  const std::size_t end = line + 1 < line_starts.size() ? line_starts[line + 1] : log.size();
  const std::string_view text = log.substr(start, end - start);
  for (const build::LocationSpan& span : build::find_locations(text)) {
    const auto x_at = [&](std::size_t offset) {
      return text_origin.x + ImGui::CalcTextSize(text.data(), text.data() + offset).x;
    };
    const float x0 = x_at(span.begin);
    const float x1 = x_at(span.end);
    if (mouse.x < x0 || mouse.x >= x1) continue;
    // The row's last pixel: at row 2 and height 16, 47 below the origin.
    const float y = text_origin.y + (row + 1) * line_height - 1.0f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x0, y), ImVec2(x1, y), ImGui::GetColorU32(ImGuiCol_Text));
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Acting on release lets a drag that began on a link select text without opening it.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left))
      build::open_source_location(open, span.location);
    return;
  }
}

}  // namespace oak::ui

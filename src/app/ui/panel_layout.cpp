/*
 * Divides the window among the panels and lets the user drag their edges. Sizes are kept between
 * frames by remembered_size, turned into rectangles by layout_panels and changed by resize_handle.
 * The handles are submitted after the layout, so a drag shows in the next frame.
 */
#include "app/ui/panel_layout.hpp"

#include <algorithm>

namespace oak::ui {

// Space is granted in the order top, left, right, then bottom. For a 1000 by 600 window with top
// 20, left 200, right 240 and bottom 220, the central panel runs from (200, 20) to (760, 380).
PanelRects layout_panels(ImVec2 display, const PanelSizes& s) {
  PanelRects r;
  const float top = std::min(s.top_height, display.y);
  r.top = ImRect(0, 0, display.x, top);
  const float left = std::clamp(s.left_width, 0.0f, display.x);
  // The right panel gets only what the left one leaves: at a width of 300 with 200 and 240 asked
  // for, it is cut to 100 and the central panel is zero wide, not inverted.
  const float right = std::clamp(s.right_width, 0.0f, std::max(0.0f, display.x - left));
  r.left = ImRect(0, top, left, display.y);
  r.right = ImRect(display.x - right, top, display.x, display.y);
  // A height of 0 gives an empty bottom rectangle and lets the central panel reach the window's
  // lower edge.
  const float bottom = std::clamp(s.bottom_height, 0.0f, std::max(0.0f, display.y - top));
  r.bottom = ImRect(left, display.y - bottom, display.x - right, display.y);
  r.central = ImRect(left, top, display.x - right, display.y - bottom);
  return r;
}

void begin_panel(const char* id, const ImRect& rect, ImGuiWindowFlags extra) {
  // Set without a condition, so position and size follow the layout in every frame.
  ImGui::SetNextWindowPos(rect.Min);
  ImGui::SetNextWindowSize(rect.GetSize());
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin(id, nullptr, flags | extra);
}

// The toolkit wants End after every Begin, whatever Begin returned, which is why begin_panel can
// ignore that result.
void end_panel() { ImGui::End(); }

// The default counts only the first time an id is seen; after that the stored value is returned.
float& remembered_size(const char* id, float default_size) {
  // Called between panels, so this is the storage of the toolkit's implicit
  // root window, which lives as long as the context.
  return *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID(id), default_size);
}

void resize_handle(const char* id, const ImRect& rect, Edge edge, float& size, float min_size,
                   float max_size) {
  // Also called between panels.
  constexpr float kGrip = 6.0f;
  // The grip straddles the edge: for a right edge at x = 200 it covers 197 to 203.
  ImRect grip;
  switch (edge) {
    case Edge::Right: grip = ImRect(rect.Max.x - kGrip / 2, rect.Min.y, rect.Max.x + kGrip / 2, rect.Max.y); break;
    case Edge::Left: grip = ImRect(rect.Min.x - kGrip / 2, rect.Min.y, rect.Min.x + kGrip / 2, rect.Max.y); break;
    case Edge::Top: grip = ImRect(rect.Min.x, rect.Min.y - kGrip / 2, rect.Max.x, rect.Min.y + kGrip / 2); break;
  }
  // Drawn into a tiny window of its own so it sits above both neighbours.
  ImGui::SetNextWindowPos(grip.Min);
  ImGui::SetNextWindowSize(grip.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The toolkit's default minimum window size is larger than the grip's thickness and would widen
  // it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  // The button stays active while the mouse button is held, so a drag goes on when the pointer
  // leaves the narrow strip.
  ImGui::InvisibleButton("##grip", grip.GetSize());
  const bool vertical = edge == Edge::Top;
  if (ImGui::IsItemHovered() || ImGui::IsItemActive())
    ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
  if (ImGui::IsItemActive()) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // Positive means the panel grows. Dragging the top edge up by 5 gives delta.y = -5 and d = 5,
    // so a height of 220 becomes 225.
    const float d = vertical ? -delta.y : (edge == Edge::Right ? delta.x : -delta.x);
    // The inner max keeps the range valid in a small window: with a minimum of 60 and a maximum of
    // 50, the size is held at 60.
    size = std::clamp(size + d, min_size, std::max(min_size, max_size));
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
}

}  // namespace oak::ui

#include "app/ui/panel_layout.hpp"

#include <algorithm>

namespace oak::ui {

namespace {

// Shrinks `a` and `b` (each no lower than `floor`, unless it was lower
// already) until together they leave `room` of `total`; the larger gives first.
void make_room(float total, float room, float floor, float& a, float& b) {
  float excess = a + b + room - total;
  if (excess <= 0.0f) return;
  float& larger = a >= b ? a : b;
  float& smaller = a >= b ? b : a;
  const float first = std::min(excess, std::max(0.0f, larger - std::max(floor, smaller)));
  larger -= first;
  excess -= first;
  // Then both alike, down to the floor.
  const float each = excess / 2.0f;
  const float from_a = std::min(each, std::max(0.0f, a - floor));
  const float from_b = std::min(excess - from_a, std::max(0.0f, b - floor));
  a -= from_a;
  b -= from_b;
}

}  // namespace

PanelRects layout_panels(ImVec2 display, const PanelSizes& s, const PanelLimits& limits) {
  PanelRects r;
  const float top = std::min(s.top_height, display.y);
  const float status_h = std::clamp(s.status_height, 0.0f, std::max(0.0f, display.y - top));
  const float floor_y = display.y - status_h;
  r.top = ImRect(0, 0, display.x, top);
  r.status = ImRect(0, floor_y, display.x, display.y);

  float left = std::max(0.0f, s.left_width);
  float right = std::max(0.0f, s.right_width);
  make_room(display.x, limits.min_central_width, limits.min_side, left, right);
  left = std::min(left, display.x);
  right = std::min(right, std::max(0.0f, display.x - left));
  r.left = ImRect(0, top, left, floor_y);
  r.right = ImRect(display.x - right, top, display.x, floor_y);

  float bottom = std::max(0.0f, s.bottom_height);
  if (bottom > 0.0f) {
    float none = 0.0f;
    make_room(floor_y - top, limits.min_central_height, limits.min_bottom, bottom, none);
  }
  bottom = std::min(bottom, std::max(0.0f, floor_y - top));
  r.bottom = ImRect(left, floor_y - bottom, display.x - right, floor_y);
  r.central = ImRect(left, top, display.x - right, floor_y - bottom);
  return r;
}

void begin_panel(const char* id, const ImRect& rect, ImGuiWindowFlags extra) {
  ImGui::SetNextWindowPos(rect.Min);
  ImGui::SetNextWindowSize(rect.GetSize());
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     // Appearing, a panel would take the keyboard from an editor
                                     // that was handed it (a tab restored at start-up); and
                                     // Ctrl+Tab is the tabs' key, not the toolkit's window switcher.
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavFocus;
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

bool resize_handle(const char* id, const ImRect& rect, Edge edge, float& size, float min_size,
                   float max_size) {
  // Also called between panels.
  constexpr float kGrip = 6.0f;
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
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  ImGui::InvisibleButton("##grip", grip.GetSize());
  const bool vertical = edge == Edge::Top;
  if (ImGui::IsItemHovered() || ImGui::IsItemActive())
    ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
  // A window made smaller shows less than the size kept; a drag starts
  // from what is shown.
  if (ImGui::IsItemActivated()) size = vertical ? rect.GetHeight() : rect.GetWidth();
  if (ImGui::IsItemActive()) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    const float d = vertical ? -delta.y : (edge == Edge::Right ? delta.x : -delta.x);
    size = std::clamp(size + d, min_size, std::max(min_size, max_size));
  }
  const bool released = ImGui::IsItemDeactivated();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  return released;
}

}  // namespace oak::ui

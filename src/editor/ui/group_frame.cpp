/*
 * Draws a box behind content whose size is known only after layout. The constructor narrows the
 * window's work area and sends the content to channel 1; the destructor measures the group, paints
 * the box in channel 0 and merges, which puts it underneath. Nested frames must end in reverse
 * order of their start.
 */
#include "editor/ui/group_frame.hpp"

#include <imgui_internal.h>

namespace oak::editor::ui {

GroupFrame::GroupFrame(const FrameStyle& style) : style_(style) {
  draw_list_ = ImGui::GetWindowDrawList();
  start_ = ImGui::GetCursorScreenPos();
  splitter_.Split(draw_list_, 2);
  splitter_.SetCurrentChannel(draw_list_, 1);
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.margin_left, start_.y + style_.margin_top));
  ImGui::BeginGroup();
  // Widgets that take "all the width" stop at the right margin.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  saved_work_max_x_ = window->WorkRect.Max.x;
  saved_content_max_x_ = window->ContentRegionRect.Max.x;
  window->WorkRect.Max.x -= style_.margin_right;
  window->ContentRegionRect.Max.x -= style_.margin_right;
}

GroupFrame::~GroupFrame() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The window outlives the frame, so without this later widgets would stay narrowed.
  window->WorkRect.Max.x = saved_work_max_x_;
  window->ContentRegionRect.Max.x = saved_content_max_x_;
  ImGui::EndGroup();
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  const ImVec2 end(inner_max.x + style_.margin_right, inner_max.y + style_.margin_bottom);
  splitter_.SetCurrentChannel(draw_list_, 0);
  draw_list_->AddRectFilled(start_, end, style_.fill, style_.rounding);
  if (style_.stroke_width > 0.0f)
    draw_list_->AddRect(start_, end, style_.stroke, style_.rounding, 0, style_.stroke_width);
  splitter_.Merge(draw_list_);
  // The frame as one item in the surrounding layout.
  ImGui::SetCursorScreenPos(start_);
  // With the default margins of 6, content of 100 by 20 gives an item of 112 by 32.
  ImGui::Dummy(ImVec2(end.x - start_.x, end.y - start_.y));
}

}  // namespace oak::editor::ui

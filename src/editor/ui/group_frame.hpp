#pragma once

#include <imgui.h>

namespace oak::editor::ui {

struct FrameStyle {
  float margin_left = 6, margin_right = 6, margin_top = 6, margin_bottom = 6;
  ImU32 fill = 0;
  ImU32 stroke = 0;
  float stroke_width = 1.0f;
  float rounding = 6.0f;
};

// A filled, rounded frame around whatever is drawn between begin() and
// end(); the fill goes behind the content although its size is known only
// at the end. Frames nest. Once it is gone, the frame is the last item of
// the layout (ImGui::GetItemRectSize() gives its size).
class GroupFrame {
 public:
  explicit GroupFrame(const FrameStyle& style);
  ~GroupFrame();
  GroupFrame(const GroupFrame&) = delete;
  GroupFrame& operator=(const GroupFrame&) = delete;

 private:
  FrameStyle style_;
  ImDrawListSplitter splitter_;
  ImDrawList* draw_list_ = nullptr;
  ImVec2 start_;
  float saved_work_max_x_ = 0.0f;
  float saved_content_max_x_ = 0.0f;
};

}  // namespace oak::editor::ui

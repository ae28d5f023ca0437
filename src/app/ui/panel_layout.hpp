#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace oak::ui {

// Rectangles of the five panels for one frame. The top panel spans the
// width; the side panels take the full height below it; the bottom panel
// lies between the side panels and the central panel gets what is left.
struct PanelRects {
  ImRect top, left, right, central, bottom;
};

struct PanelSizes {
  float top_height;
  float left_width;
  float right_width;
  float bottom_height;  // 0 when the bottom panel is hidden
};

PanelRects layout_panels(ImVec2 display, const PanelSizes& sizes);

// Begins a fixed, undecorated window filling `rect`. Always pair with
// end_panel().
void begin_panel(const char* id, const ImRect& rect, ImGuiWindowFlags extra = 0);
void end_panel();

// A width or height the user can drag, remembered by the toolkit under
// `id` for the rest of the run.
float& remembered_size(const char* id, float default_size);

// Draws a drag handle on the given edge of `rect` that changes `size`.
enum class Edge { Left, Right, Top };
void resize_handle(const char* id, const ImRect& rect, Edge edge, float& size, float min_size,
                   float max_size);

}  // namespace oak::ui

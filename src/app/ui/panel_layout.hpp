#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace oak::ui {

// Rectangles of the panels for one frame. The menu bar spans the width at
// the top and the status bar along the bottom edge; the side panels take
// the height between them; the bottom panel lies between the side panels
// and the central panel gets what is left.
struct PanelRects {
  ImRect top, left, right, central, bottom, status;
};

struct PanelSizes {
  float top_height;
  float left_width;
  float right_width;
  float bottom_height;  // 0 when the bottom panel is hidden
  float status_height = 0.0f;
};

// The smallest sizes a user can drag the panels to, and the room the
// central panel keeps: a smaller window takes it from the side and bottom
// panels first, down to their own minimum.
struct PanelLimits {
  float min_side = 0.0f;
  float min_bottom = 0.0f;
  float min_central_width = 0.0f;
  float min_central_height = 0.0f;
};

PanelRects layout_panels(ImVec2 display, const PanelSizes& sizes, const PanelLimits& limits = {});

// Begins a fixed, undecorated window filling `rect`. Always pair with
// end_panel().
void begin_panel(const char* id, const ImRect& rect, ImGuiWindowFlags extra = 0);
void end_panel();

// A width or height the user can drag, remembered by the toolkit under
// `id` for the rest of the run.
float& remembered_size(const char* id, float default_size);

// Draws a drag handle on the given edge of `rect` that changes `size`.
enum class Edge { Left, Right, Top };
// Returns true in the frame the drag ends.
bool resize_handle(const char* id, const ImRect& rect, Edge edge, float& size, float min_size,
                   float max_size);

}  // namespace oak::ui

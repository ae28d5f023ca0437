/*
 * Draws the marks for build diagnostics over the editor's visible lines and shows a tooltip for
 * the one under the mouse. Each diagnostic's 1-based line and character columns become byte
 * offsets, then grid cells, then pixels, so multi-byte and wide characters keep the underline
 * aligned with the text. The loop draws the marks and remembers the first hovered diagnostic; its
 * tooltip opens after the loop, so overlapping spans give a single tooltip.
 */
#include "editor/ui/diagnostic_marks.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/editor_model.hpp"
#include "ui/panels.hpp"
#include "util/text_nav.hpp"

namespace oak::editor::ui {
namespace {

const ImU32 kErrorColour = IM_COL32(191, 97, 106, 255);
const ImU32 kWarningColour = IM_COL32(235, 203, 139, 255);

// Byte offset in `line` of the 1-based character column `column` (rustc
// counts characters), clamped to the line.
std::size_t offset_of_character(std::string_view line, int column) {
  std::size_t at = 0;
  // Column 1, or anything below it, gives offset 0. In "éab", where é takes two bytes, column 2
  // gives offset 2.
  for (int c = 1; c < column && at < line.size(); ++c) at = next_code_point(line, at);
  return at;
}

void wavy_line(ImDrawList& dl, float x0, float x1, float y, ImU32 colour) {
  constexpr float kStep = 2.0f;
  constexpr float kHeight = 1.5f;
  ImVec2 points[512];
  int n = 0;
  // Stopping at 511 keeps the last slot of the array for the end point, so a very wide span ends
  // in one straight stretch to x1.
  for (float x = x0; x < x1 && n < 511; x += kStep, ++n)
    points[n] = ImVec2(x, y + ((n % 2) ? kHeight : -kHeight));
  points[n++] = ImVec2(x1, y);
  dl.AddPolyline(points, n, colour, 0, 1.0f);
}

std::string hover_text(const build::Diagnostic& d) {
  std::string text = d.severity == build::Severity::error ? "error" : "warning";
  if (!d.code.empty()) text += "[" + d.code + "]";
  text += ": " + d.message;
  for (const std::string& note : d.notes) text += "\n" + note;
  return text;
}

}  // namespace

void draw_diagnostic_marks(const EditorPaint& p, const std::vector<build::Diagnostic>& diagnostics) {
  const EditorModel& model = *p.model;
  const std::string_view text = model.text();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool window_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const build::Diagnostic* hovered = nullptr;
  for (const build::Diagnostic& d : diagnostics) {
    if (d.line < 1) continue;
    const auto line = static_cast<std::size_t>(d.line - 1);
    // The range is half-open, and the line count is checked as well because a diagnostic may name
    // a line that the buffer does not have.
    if (line < p.first_line || line >= p.last_line || line >= model.lines().line_count()) continue;
    const std::string_view content = model.lines().line_text(text, line);
    const std::size_t begin = offset_of_character(content, d.column);
    // The end column is exclusive. Without one beyond the start, the span runs to the end of the
    // line.
    std::size_t end = d.end_column > d.column ? offset_of_character(content, d.end_column) : content.size();
    // A span that comes out empty is widened to one character. At the very end of the line it
    // stays empty, and the minimum of one cell in x1 keeps it visible.
    if (end <= begin) end = std::min(content.size(), next_code_point(content, begin));
    const float top = p.origin.y + static_cast<float>(line) * p.line_height;
    const float x0 = p.origin.x + static_cast<float>(column_of(content, begin)) * p.cell_width;
    const float x1 = std::max(x0 + p.cell_width, p.origin.x + static_cast<float>(column_of(content, end)) * p.cell_width);
    const ImU32 colour = d.severity == build::Severity::error ? kErrorColour : kWarningColour;
    // The wave swings 1.5 pixels either way, so raising it by that much makes its low points just
    // reach the bottom of the line.
    wavy_line(*p.draw_list, x0, x1, top + p.line_height - 1.5f, colour);
    // The mark sits in the gap between the line numbers and the text.
    const ImVec2 mark(p.origin.x - 4.0f, top + p.line_height * 0.5f);
    p.draw_list->AddCircleFilled(mark, 2.5f, colour);
    const bool over_span = mouse.x >= x0 && mouse.x < x1 && mouse.y >= top && mouse.y < top + p.line_height;
    const bool over_mark = std::abs(mouse.x - mark.x) <= 5.0f && std::abs(mouse.y - mark.y) <= p.line_height * 0.5f;
    if (window_hovered && (over_span || over_mark) && !hovered) hovered = &d;
  }
  if (hovered) {
    // As SetTooltip does, but with the text as a label the test hooks see.
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    oak::ui::label(hover_text(*hovered).c_str());
    ImGui::EndTooltip();
  }
}

}  // namespace oak::editor::ui

/*
 * Draws the log under a heading with a close button and, while a build result exists, the problems
 * in a second column. Each frame it first takes the app's log into the view state, then draws that
 * state and lays links over it, so text, line starts and links agree. New text scrolls the log to
 * its end if auto-scroll is on.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/my_app.hpp"
#include "build/ui/log_links.hpp"
#include "build/ui/problems_view.hpp"
#include "ui/fonts.hpp"
#include "ui/log_view.hpp"
#include "ui/panels.hpp"

namespace oak::ui {

void draw_output_panel(MyApp& app, const GuiContextHandle& ctx) {
  heading("🖥 Terminal Output");
  const float button_width = ImGui::CalcTextSize("❌").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - button_width));
  if (ImGui::Button("❌")) app.show_terminal = false;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Close Terminal");

  // Once a build has finished, its problems stand beside the log.
  const bool problems = app.problems.result() != nullptr;
  if (problems) {
    const float log_width = std::floor(ImGui::GetContentRegionAvail().x * 0.55f);
    ImGui::BeginChild("log_side", ImVec2(log_width, 0.0f));
  }

  OutputViewState& view = app.output_view;
  // Whether new text came in is kept for the scroll after drawing; an unchanged log stays where
  // the user scrolled it.
  const bool changed = take_in(view, app.output);

  ImGui::BeginChild("terminal_output_scroll", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(font(FontRole::Mono));
  draw_log_view(view);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 text_origin(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y);
  log_links(app, view.lines.text(), view.lines.starts(), text_origin, ImGui::GetFontSize());
  ImGui::PopFont();
  if (changed && app.auto_scroll) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();

  // The flag taken before drawing, not a fresh look at the result, so that each BeginChild meets
  // its EndChild.
  if (problems) {
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("problems_side", ImVec2(0.0f, 0.0f));
    draw_problems_view(app, ctx);
    ImGui::EndChild();
  }
}

}  // namespace oak::ui

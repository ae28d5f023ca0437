/*
 * Draws the log as a view for the bottom panel, with a button that hides the panel. Text goes from
 * the app's log into the view's own state, is drawn from there, and then gets its links.
 */
#include "app/ui/output_view.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/my_app.hpp"
#include "build/ui/log_links.hpp"
#include "ui/fonts.hpp"
#include "ui/log_view.hpp"
#include "ui/panels.hpp"

namespace oak::ui {

void OutputView::draw(const GuiContextHandle&) {
  heading("🖥 Terminal Output");
  const float button_width = ImGui::CalcTextSize("❌").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - button_width));
  // Only clears the flag; the rest of this frame is still drawn.
  if (ImGui::Button("❌")) app_.show_terminal = false;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Close Terminal");

  // Taken in only while shown: the log cell keeps everything meanwhile.
  const bool changed = take_in(state, app_.output);

  ImGui::BeginChild("terminal_output_scroll", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(font(FontRole::Mono));
  draw_log_view(state);
  // Read straight after the log is drawn, while it is still the last item; the text starts inside
  // its frame by the padding.
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 text_origin(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y);
  log_links(app_.open_target(), state.lines.text(), state.lines.starts(), text_origin, ImGui::GetFontSize());
  ImGui::PopFont();
  if (changed && app_.auto_scroll) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace oak::ui

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/my_app.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panels.hpp"
#include "build/ui/log_links.hpp"
#include "build/ui/problems_view.hpp"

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

  std::string log = app.output.get();
  OutputViewState& view = app.output_view;
  const bool changed = !view.measured || log != view.shown_text;
  if (changed) view.shown_text = log;
  // A lone CR is the only line break the model server's stream can carry;
  // the toolkit would draw nothing for it.
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == '\r' && (i + 1 == log.size() || log[i + 1] != '\n')) log[i] = '\n';

  ImGui::BeginChild("terminal_output_scroll", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(font(FontRole::Mono));
  if (changed) {
    view.line_starts.assign(1, 0);
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i] == '\n') view.line_starts.push_back(i + 1);
    want_glyphs(log, font(FontRole::Mono));
    const ImVec2 text = ImGui::CalcTextSize(log.data(), log.data() + log.size());
    view.text_width = text.x;
    view.text_height = text.y;
    view.measured = true;
  }
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 size(std::max(avail.x, view.text_width + pad.x * 2 + 8),
                    std::max(avail.y, view.text_height + pad.y * 2 + ImGui::GetTextLineHeight()));
  // The view works on a copy: selecting and copying work, edits never reach the log.
  ImGui::InputTextMultiline("##output", log.data(), log.size() + 1, size,
                            ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AllowTabInput);
  const ImVec2 text_origin(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y);
  log_links(app, log, view.line_starts, text_origin, ImGui::GetFontSize());
  ImGui::PopFont();
  if (changed && app.auto_scroll) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();

  if (problems) {
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("problems_side", ImVec2(0.0f, 0.0f));
    draw_problems_view(app, ctx);
    ImGui::EndChild();
  }
}

}  // namespace oak::ui

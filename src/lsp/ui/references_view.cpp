/*
 * Draws the rows of a reference list that the model only refers to, and brings the tab forward
 * once when the list's generation has changed. A click is noted while the rows are drawn and
 * handed to the model's callback at the end.
 */
#include "lsp/ui/references_view.hpp"

#include <imgui.h>

#include <string>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak::ui {

Attention ReferencesView::attention() {
  if (raised_ == model_.list.generation()) return Attention::none;
  raised_ = model_.list.generation();
  return Attention::raise;
}

void ReferencesView::draw(const GuiContextHandle&) {
  const lsp::ReferenceList& list = model_.list;
  ImGui::AlignTextToFramePadding();
  label(list.rows().empty() ? ("No references to `" + list.symbol() + "`").c_str() : list.summary().c_str());
  ImGui::BeginChild("references_list", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
  const lsp::ReferenceRow* clicked = nullptr;
  ImGuiListClipper clipper;
  // Only the rows in view are built, which relies on all rows being equally high.
  clipper.Begin(static_cast<int>(list.rows().size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const lsp::ReferenceRow& row = list.rows()[static_cast<std::size_t>(i)];
      const std::string place = (model_.display ? model_.display(row.path) : row.path.string()) + ":" +
                                std::to_string(row.line) + ":" + std::to_string(row.column);
      ImGui::PushID(i);
      // Drawn over a selectable of its own: a line may hold "##".
      const ImVec2 at = ImGui::GetCursorPos();
      const float width = ImGui::CalcTextSize(place.c_str()).x + ImGui::CalcTextSize(row.preview.c_str()).x + 60.0f;
      if (ImGui::Selectable("##reference", false, ImGuiSelectableFlags_AllowItemOverlap, ImVec2(width, 0.0f)))
        clicked = &row;
      ImGui::SetCursorPos(at);
      label(place.c_str());
      ImGui::SameLine();
      ImGui::PushFont(font(FontRole::Mono));
      // Passed through "%s" so that a percent sign in the source line is not read as a format.
      ImGui::TextDisabled("%s", row.preview.c_str());
      ImGui::PopFont();
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  // Runs after the loop and EndChild, so a callback that changes the list cannot pull rows away
  // from under the drawing.
  if (clicked && model_.open) model_.open(*clicked);
}

}  // namespace oak::ui

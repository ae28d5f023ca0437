#include "ui/view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/fonts.hpp"

namespace oak::ui {
namespace {

// The mark of a tab with something unseen: its own colour drawn towards amber,
// enough to catch the eye while the label stays readable in both themes.
void push_hint_colours() {
  const ImVec4 amber(0.92f, 0.80f, 0.55f, 1.0f);
  for (const ImGuiCol col : {ImGuiCol_Tab, ImGuiCol_TabUnfocused}) {
    const ImVec4 own = ImGui::GetStyleColorVec4(col);
    ImGui::PushStyleColor(col, ImLerp(own, amber, 0.45f));
  }
}

}  // namespace

void ViewPanel::draw(const GuiContextHandle& ctx, const char* id) {
  if (!ImGui::BeginTabBar(id)) return;
  for (const auto& view : views_) {
    if (!view->available()) continue;
    const Attention attention = view->attention();
    const char* title = view->title();
    want_glyphs(title, ImGui::GetFont());
    if (attention == Attention::hint) push_hint_colours();
    const bool shown =
        ImGui::BeginTabItem(title, nullptr, attention == Attention::raise ? ImGuiTabItemFlags_SetSelected : 0);
    if (attention == Attention::hint) ImGui::PopStyleColor(2);
    // Hidden views cost nothing: the toolkit answers true for the shown tab only.
    if (!shown) continue;
    view->draw(ctx);
    ImGui::EndTabItem();
  }
  ImGui::EndTabBar();
}

}  // namespace oak::ui

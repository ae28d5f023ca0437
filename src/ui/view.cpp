#include "ui/view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>
#include <vector>

#include "ui/fonts.hpp"

namespace oak::ui {
namespace {

// The mark of a tab with something unseen: its own colour drawn towards amber,
// enough to catch the eye while the label stays readable in both themes.
void push_hint_colours() {
  const ImVec4 amber(0.70f, 0.55f, 0.20f, 1.0f);
  for (const ImGuiCol col : {ImGuiCol_Tab, ImGuiCol_TabUnfocused}) {
    const ImVec4 own = ImGui::GetStyleColorVec4(col);
    ImGui::PushStyleColor(col, ImLerp(own, amber, 0.5f));
  }
}

}  // namespace

void ViewPanel::draw(const GuiContextHandle& ctx, const char* id) {
  if (!ImGui::BeginTabBar(id)) return;
  // The toolkit draws a new tab, and selects one it was asked to, only in the
  // next frame, which a window drawn on demand must ask for.
  bool settle = false;
  std::vector<const View*> tabs;
  for (const auto& view : views_) {
    if (!view->available()) continue;
    tabs.push_back(view.get());
    const Attention attention = view->attention();
    settle |= attention == Attention::raise;
    const char* title = view->title();
    want_glyphs(title, ImGui::GetFont());
    if (attention == Attention::hint) push_hint_colours();
    const bool select = attention == Attention::raise || (!wanted_.empty() && wanted_ == title);
    const bool shown = ImGui::BeginTabItem(title, nullptr, select ? ImGuiTabItemFlags_SetSelected : 0);
    settle |= select;
    if (attention == Attention::hint) ImGui::PopStyleColor(2);
    // Hidden views cost nothing: the toolkit answers true for the shown tab only.
    if (!shown) continue;
    shown_ = title;
    view->draw(ctx);
    ImGui::EndTabItem();
  }
  ImGui::EndTabBar();
  wanted_.clear();
  settle |= tabs != last_tabs_;
  last_tabs_ = std::move(tabs);
  if (settle && ctx) ctx->request_repaint();
}

}  // namespace oak::ui

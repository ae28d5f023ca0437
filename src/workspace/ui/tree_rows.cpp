/*
 * Draws the clickable parts of a tree row with ImGui's internal calls and opens a row's menu.
 * Button and header hash their label under the window's current id scope, so the caller pushes
 * that scope first; the menu takes a finished id.
 */
#include "workspace/ui/tree_rows.hpp"

#include <imgui_internal.h>

#include "ui/fonts.hpp"

namespace oak::workspace::ui {

bool literal_button(const std::string& text) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiStyle& style = g.Style;
  const char* begin = text.data();
  const char* end = begin + text.size();
  oak::ui::want_glyphs(text, ImGui::GetFont());
  const ImGuiID id = window->GetID(begin, end);
  // With false, a "##" inside a file name is measured like other text.
  const ImVec2 text_size = ImGui::CalcTextSize(begin, end, false);
  const ImVec2 size(text_size.x + style.FramePadding.x * 2.0f, text_size.y + style.FramePadding.y * 2.0f);
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
  // The box is taken before this moves the cursor, and a clipped button still uses its space, so
  // later rows keep their places. With padding (4, 3), a 50 by 13 text takes 58 by 19.
  ImGui::ItemSize(size, style.FramePadding.y);
  if (!ImGui::ItemAdd(bb, id)) return false;

  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  const ImU32 colour = ImGui::GetColorU32(held && hovered ? ImGuiCol_ButtonActive
                                          : hovered       ? ImGuiCol_ButtonHovered
                                                          : ImGuiCol_Button);
  ImGui::RenderNavHighlight(bb, id);
  ImGui::RenderFrame(bb.Min, bb.Max, colour, true, style.FrameRounding);
  window->DrawList->AddText(ImVec2(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y),
                            ImGui::GetColorU32(ImGuiCol_Text), begin, end);
  IMGUI_TEST_ENGINE_ITEM_INFO(id, begin, g.LastItemData.StatusFlags);
  return pressed;
}

bool literal_header(const std::string& text, ImGuiTreeNodeFlags extra) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  oak::ui::want_glyphs(text, ImGui::GetFont());
  return ImGui::TreeNodeBehavior(window->GetID(begin, end),
                                 ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_NoAutoOpenOnLog | extra, begin, end);
}

// Must directly follow the row's item, because the hover test looks at the last item submitted.
// After true the caller owes ImGui::EndPopup(); after false it must not call it.
bool begin_item_menu(ImGuiID menu_id) {
  if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
      ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup))
    ImGui::OpenPopupEx(menu_id, ImGuiPopupFlags_MouseButtonRight);
  return ImGui::BeginPopupEx(menu_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings);
}

}  // namespace oak::workspace::ui

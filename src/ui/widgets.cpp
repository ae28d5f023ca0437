#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak::ui {

void label(const char* text) {
  want_glyphs(text, ImGui::GetFont());
  ImGui::TextUnformatted(text);
  // Text has no id of its own; give the test hooks one made from the text.
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  IMGUI_TEST_ENGINE_ITEM_INFO(ImGui::GetID(text), text, 0);
}

void close_popup_on_escape() {
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

bool text_field(const char* id, std::string& text) {
  want_glyphs(text, ImGui::GetFont());
  return ImGui::InputText(id, &text);
}

bool keyboard_button(const char* label) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID id = ImGui::GetID(label);
  // Whether the focus came by the keyboard: a click focuses a button too,
  // but then shows no frame. (The toolkit's own highlight is off while its
  // keyboard navigation is.)
  bool& by_keys = *ImGui::GetStateStorage()->GetBoolRef(id, false);
  if (g.NavJustMovedToId == id) by_keys = true;
  if (g.NavId != id || ImGui::IsAnyMouseDown()) by_keys = false;

  const bool clicked = ImGui::Button(label);
  if (!by_keys || g.ActiveId != 0) return clicked;
  ImGui::RenderNavHighlight(g.LastItemData.Rect, id, ImGuiNavHighlightFlags_TypeDefault | ImGuiNavHighlightFlags_AlwaysDraw);
  const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); };
  return clicked || pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter) || pressed(ImGuiKey_Space);
}

void heading(const char* text) {
  ImGui::PushFont(font(FontRole::Heading));
  label(text);
  ImGui::PopFont();
}

bool begin_question(const char* name) {
  if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

}  // namespace oak::ui

/*
 * Draws text, headings, text fields and modal questions with ImGui. Text goes to want_glyphs with
 * the current font before it is drawn.
 */
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/ui/fonts.hpp"
#include "app/ui/panels.hpp"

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

void heading(const char* text) {
  // The font is pushed first because label asks for glyphs in the current one.
  ImGui::PushFont(font(FontRole::Heading));
  label(text);
  ImGui::PopFont();
}

bool begin_question(const char* name) {
  // Reopens the popup whenever it is closed, so the caller must stop calling once the question is
  // answered. EndPopup is due only after true.
  if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

}  // namespace oak::ui

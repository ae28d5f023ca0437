/*
 * Keyboard rules shared by the bars above the editor, read from the toolkit's state in the current
 * frame. bar_keys_free decides whether shortcuts may act, the key tests report fresh presses
 * without auto-repeat, and bar_field wraps a text input so that Escape and Enter get the bars' own
 * meaning.
 */
#include "editor/ui/bar_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ui/fonts.hpp"

namespace oak::ui {
namespace {

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

bool bar_keys_free() {
  if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return false;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool typing = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
  if (!typing) return true;
  // GetID hashes the name with the current ID stack, so a match needs the scope the fields are
  // drawn in.
  for (const char* field : {kFindQueryField, kFindReplacementField, kLineField})
    if (g.ActiveId == ImGui::GetID(field)) return true;
  return false;
}

bool ctrl_pressed(int native_key) {
  const ImGuiIO& io = ImGui::GetIO();
  return io.KeyCtrl && !io.KeyAlt && ImGui::IsKeyPressed(native_key, false);
}

bool escape_pressed() { return key_pressed(ImGuiKey_Escape); }

bool enter_pressed() { return key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter); }

FieldOutcome bar_field(const char* id, const char* hint, std::string& text, float width, bool focus,
                       bool select_all) {
  const bool escape = escape_pressed();
  // Copied before the widget runs, because on Escape it writes the earlier text back into the same
  // string.
  std::string typed = escape ? text : std::string();
  if (focus) ImGui::SetKeyboardFocusHere();
  want_glyphs(text, ImGui::GetFont());
  ImGui::SetNextItemWidth(width);
  ImGui::InputTextWithHint(id, hint, &text, select_all ? ImGuiInputTextFlags_AutoSelectAll : 0);
  FieldOutcome out;
  out.active = ImGui::IsItemActive();
  if (ImGui::IsItemDeactivated()) {
    if (escape) text = std::move(typed);
    // A click elsewhere or Tab deactivates the field too, so the key itself is checked.
    out.entered = !escape && enter_pressed();
  }
  return out;
}

}  // namespace oak::ui

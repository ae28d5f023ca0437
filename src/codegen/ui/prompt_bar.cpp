#include "codegen/ui/prompt_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak {
namespace {

constexpr float kGap = 6.0f;

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

bool enter_pressed() { return key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter); }

}  // namespace

PromptBarAction render_prompt_bar(std::string& prompt, bool& prompt_focused, bool generating) {
  PromptBarAction action = PromptBarAction::none;
  // Escape would make the toolkit put back the text the field held when it
  // was entered, throwing away what was typed; it only leaves the field.
  const bool escape = key_pressed(ImGuiKey_Escape);
  std::string typed = escape ? prompt : std::string();
  // Enter sends and leaves the field, so Escape also stops a generation
  // when no other widget has the keys and no menu is open.
  const bool keys_free = !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  if (escape && (prompt_focused || keys_free) && generating) action = PromptBarAction::stop;

  // Tab and Shift+Tab move between the field and the button. The toolkit's
  // own Tab visits only text fields; keyboard navigation, which would reach
  // buttons, stays off because the code editor needs the arrows and Tab.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID run_id = ImGui::GetID("Run Prompt");
  const bool tab = key_pressed(ImGuiKey_Tab) && !ImGui::GetIO().KeyCtrl;
  if (tab && g.NavId == run_id && g.ActiveId == 0) ImGui::SetKeyboardFocusHere();

  ImGui::PushFont(ui::font(ui::FontRole::Mono));
  ui::want_glyphs(prompt, ImGui::GetFont());
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##prompt", "Ask model to generate Rust code...", &prompt);
  ImGui::PopFont();

  const bool tab_to_run = tab && ImGui::IsItemActive();
  if (ImGui::IsItemActive()) g.ActiveIdUsingKeyInputMask |= ImU64(1) << ImGuiKey_Tab;
  if (ImGui::IsItemActivated()) prompt_focused = true;
  if (ImGui::IsItemDeactivated()) {
    prompt_focused = false;
    if (escape) prompt = std::move(typed);
    // A one-line field ends its editing on Enter; leaving it any other way sends nothing.
    if (enter_pressed()) action = ImGui::GetIO().KeyCtrl ? PromptBarAction::send_and_fix : PromptBarAction::send;
  }

  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + kGap);
  if (tab_to_run) ImGui::SetKeyboardFocusHere();
  if (ui::keyboard_button("Run Prompt")) action = PromptBarAction::send;
  ImGui::SameLine();
  if (ui::keyboard_button("🛠 Run & Fix")) action = PromptBarAction::send_and_fix;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Generate, build, and send the errors back until it builds (Ctrl+Enter)");
  return action;
}

}  // namespace oak

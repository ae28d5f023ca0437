#include "codegen/ui/prompt_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/my_app.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak {
namespace {

constexpr float kGap = 6.0f;

void start_request_if_idle(MyApp& app, const GuiContextHandle& ctx) {
  if (!app.busy.get()) app.run_task(ctx);
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

bool enter_pressed() { return key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter); }

}  // namespace

void render_prompt_bar(MyApp& app, const GuiContextHandle& ctx) {
  // Escape would make the toolkit put back the text the field held when it
  // was entered, throwing away what was typed; it only leaves the field.
  const bool escape = key_pressed(ImGuiKey_Escape);
  std::string typed = escape ? app.prompt : std::string();
  // Enter sends and leaves the field, so Escape also stops a generation
  // when no other widget has the keys and no menu is open.
  const bool keys_free = !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  if (escape && (app.prompt_focused || keys_free) && app.codegen.generating()) app.codegen.stop_generation();

  // Tab and Shift+Tab move between the field and the button. The toolkit's
  // own Tab visits only text fields; keyboard navigation, which would reach
  // buttons, stays off because the code editor needs the arrows and Tab.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID run_id = ImGui::GetID("Run Prompt");
  const bool tab = key_pressed(ImGuiKey_Tab) && !ImGui::GetIO().KeyCtrl;
  if (tab && g.NavId == run_id && g.ActiveId == 0) ImGui::SetKeyboardFocusHere();

  ImGui::PushFont(ui::font(ui::FontRole::Mono));
  ui::want_glyphs(app.prompt, ImGui::GetFont());
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##prompt", "Ask model to generate Rust code...", &app.prompt);
  ImGui::PopFont();

  const bool tab_to_run = tab && ImGui::IsItemActive();
  if (ImGui::IsItemActive()) g.ActiveIdUsingKeyInputMask |= ImU64(1) << ImGuiKey_Tab;
  if (ImGui::IsItemActivated()) app.prompt_focused = true;
  if (ImGui::IsItemDeactivated()) {
    app.prompt_focused = false;
    if (escape) app.prompt = std::move(typed);
    // A one-line field ends its editing on Enter; leaving it any other way sends nothing.
    if (enter_pressed()) start_request_if_idle(app, ctx);
  }

  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + kGap);
  if (tab_to_run) ImGui::SetKeyboardFocusHere();
  if (ui::keyboard_button("Run Prompt")) start_request_if_idle(app, ctx);
}

}  // namespace oak

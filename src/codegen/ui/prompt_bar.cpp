#include "codegen/ui/prompt_bar.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/my_app.hpp"
#include "app/ui/fonts.hpp"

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

  ImGui::PushFont(ui::font(ui::FontRole::Mono));
  ui::want_glyphs(app.prompt, ImGui::GetFont());
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##prompt", "Ask model to generate Rust code...", &app.prompt);
  ImGui::PopFont();

  if (ImGui::IsItemActivated()) app.prompt_focused = true;
  if (ImGui::IsItemDeactivated()) {
    app.prompt_focused = false;
    if (escape) app.prompt = std::move(typed);
    // A one-line field ends its editing on Enter; leaving it any other way sends nothing.
    if (enter_pressed()) start_request_if_idle(app, ctx);
  }

  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + kGap);
  if (ImGui::Button("Run Prompt")) start_request_if_idle(app, ctx);
}

}  // namespace oak

#include "welcome/ui/welcome_screen.hpp"

#include <imgui.h>

#include <string>
#include <utility>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/shortcuts.hpp"
#include "util/text.hpp"

namespace oak::welcome::ui {
namespace {

using oak::ui::heading;
using oak::ui::label;

void wrapped(const std::string& text) {
  oak::ui::want_glyphs(text, ImGui::GetFont());
  ImGui::PushTextWrapPos(0.0f);
  label(text.c_str());
  ImGui::PopTextWrapPos();
}

void weak_wrapped(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  wrapped(text);
  ImGui::PopStyleColor();
}

// The command that mends an item, in the code font, with a button that puts
// it on the clipboard: on the item's own line when both fit, else below it.
void fix_line(const std::string& fix, int index, float line_width) {
  ImGui::PushFont(oak::ui::font(oak::ui::FontRole::Mono));
  const float fix_width = ImGui::CalcTextSize(fix.c_str()).x;
  ImGui::PopFont();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float copy_width = ImGui::CalcTextSize("Copy").x + style.FramePadding.x * 2;
  const float gap = style.ItemSpacing.x * 3;
  const bool beside = line_width + gap + copy_width + style.ItemSpacing.x + fix_width <= ImGui::GetContentRegionAvail().x;
  if (beside) ImGui::SameLine(0.0f, gap);
  else ImGui::Indent();
  ImGui::PushID(index);
  if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(fix.c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Copy the command");
  ImGui::SameLine();
  ImGui::PushFont(oak::ui::font(oak::ui::FontRole::Mono));
  wrapped(fix);
  ImGui::PopFont();
  ImGui::PopID();
  if (!beside) ImGui::Unindent();
}

void server_lines(const WelcomeState& state, const Settings& settings) {
  const ServerCheck server = state.report ? state.report->server : unchecked_server(settings);
  wrapped(server.line);
  if (!server.fix.empty()) weak_wrapped(server.fix);
}

// One line per item, wrapped at the panel's edge (a tool's own error is the
// newcomer's best clue, so none of it is cut), and after an item that is not
// ready the command that mends it.
void setup_lines(const WelcomeState& state) {
  if (!state.report) {
    weak_wrapped(state.checking() ? "Checking the tool chain…" : "Not checked yet: Help → 🩺 Check Setup");
    return;
  }
  int index = 0;
  for (const CheckItem& item : state.report->tools) {
    const std::string line = (item.ok ? "✅ " : "⚠️ ") + item.name + ": " + item.detail;
    wrapped(line);
    if (!item.fix.empty()) fix_line(item.fix, index, ImGui::CalcTextSize(line.c_str()).x);
    ++index;
  }
  if (state.checking()) weak_wrapped("Checking again…");
}

}  // namespace

bool draw_welcome(WelcomeState& state, const Settings& settings, const std::filesystem::path& code_target,
                  float height) {
  ImGui::BeginChild("welcome", ImVec2(0.0f, height), false);
  heading("Welcome to OAKBENCH");
  wrapped("Describe a program in the prompt above and press Enter, for example: "
          "\"blink the LED every half second\". The code is written to " +
          path_display(code_target) + "; " + oak::ui::keys::build.label +
          " builds it. Files open from the tree on the left.");
  server_lines(state, settings);
  ImGui::Separator();
  label("🩺 Setup check");
  // The items stand closer than paragraphs.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
  setup_lines(state);
  ImGui::PopStyleVar();
  ImGui::EndChild();
  const std::uint64_t shown = state.runs * 4 + (state.report ? 2 : 0) + (state.checking() ? 1 : 0);
  return std::exchange(state.drawn, shown) != shown;
}

}  // namespace oak::welcome::ui

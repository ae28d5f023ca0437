/*
 * Draws one line of fields: running work with its spinner and seconds, the status text, any
 * language server state, then folder, problem counts and model at the right edge. The right-hand
 * texts are built and measured first, because the status text gets only the width they leave. The
 * moment work began is kept in the toolkit's storage for the current window, so the seconds
 * survive from frame to frame.
 */
#include "app/ui/status_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "app/status_bar_text.hpp"
#include "build/build_job.hpp"
#include "lsp/ui/language_server_view.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

constexpr float kPadX = 8.0f;
constexpr float kPadY = 3.0f;
constexpr float kGapBetween = 18.0f;
// Frames of the spinner come this often while work runs.
constexpr double kSpinnerStep = 0.1;

// The first match names the work, so a Run & Fix during which a build also runs shows as "Run &
// Fix". Empty means that nothing runs, which also resets the clock in the bar.
std::string running_work(const MyApp& app) {
  if (app.run_fix.running()) return "Run & Fix";
  if (app.codegen.generating()) return "Generating";
  if (build::project_running(app.build)) return "Building";
  if (app.busy.get()) return "Working";
  return {};
}

// An arc going round once a second.
void spinner(float size, const ImVec4& colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  const ImVec2 centre(at.x + size / 2, at.y + size / 2);
  // The angle follows the clock, not a frame count, so late frames do not slow it: at 2.25 s the
  // arc starts a quarter turn round.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0)) * 2.0f * IM_PI;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathArcTo(centre, size * 0.38f, start, start + IM_PI * 1.4f, 16);
  draw->PathStroke(ImGui::ColorConvertFloat4ToU32(colour), 0, 2.0f);
}

// Text in at most `width`, cut with an ellipsis; the whole text on hover.
void fitted_text(const std::string& text, float width) {
  want_glyphs(text, ImGui::GetFont());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetTextLineHeight();
  // Takes up the full width even for a short text, so what follows does not move when the status
  // changes.
  ImGui::ItemSize(ImVec2(width, height));
  const ImRect box(at, ImVec2(at.x + width, at.y + height));
  const ImGuiID id = ImGui::GetID(text.c_str(), text.c_str() + text.size());
  if (!ImGui::ItemAdd(box, id)) return;
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), box.Min, box.Max, box.Max.x, box.Max.x, text.c_str(),
                            text.c_str() + text.size(), nullptr);
  // Only the test engine's macro may use this; without that engine the macro expands to nothing.
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  IMGUI_TEST_ENGINE_ITEM_INFO(id, text.c_str(), 0);
  if (ImGui::IsItemHovered() && ImGui::CalcTextSize(text.c_str()).x > width) ImGui::SetTooltip("%s", text.c_str());
}

}  // namespace

// With a 16-pixel line this is 16 + 6 + 2 = 24. The text starts 4 pixels down, which leaves 4
// below it.
float status_bar_height() { return ImGui::GetTextLineHeight() + kPadY * 2 + 2.0f; }

void draw_status_bar(MyApp& app, const GuiContextHandle& ctx) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID since_key = ImGui::GetID("busy_since");
  const std::string running = running_work(app);
  if (running.empty()) {
    // -1 marks idle, since the toolkit's clock starts at 0. The start time is set only on leaving
    // idle, so work that follows other work without an idle frame goes on counting from the first
    // start.
    storage->SetFloat(since_key, -1.0f);
  } else if (storage->GetFloat(since_key, -1.0f) < 0.0f) {
    storage->SetFloat(since_key, static_cast<float>(ImGui::GetTime()));
  }
  const double seconds = running.empty() ? 0.0 : ImGui::GetTime() - storage->GetFloat(since_key, 0.0f);
  const std::optional<std::string> activity = activity_text(running, seconds);

  // The build's and the language servers' together, as Problems lists them.
  const build::DiagnosticReport found = app.build.problems.summary();
  const std::string problems = problems_text(found.errors, found.warnings);
  const std::filesystem::path where = build_folder(app).lexically_normal();
  // A path ending in a slash has no filename: "/a/b/" gives "b" through its parent. For the root
  // both are empty, and the whole path is shown instead.
  const std::filesystem::path name = where.has_filename() ? where.filename() : where.parent_path().filename();
  const std::string folder = "📁 " + path_display(name.empty() ? where : name);
  const std::string model = model_text(app.settings.model, app.settings.model_server_protocol);

  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetCursorPos(ImVec2(kPadX, kPadY + 1.0f));
  const float line = ImGui::GetTextLineHeight();
  const ImVec4 weak = style.Colors[ImGuiCol_TextDisabled];
  if (activity) {
    spinner(line, style.Colors[ImGuiCol_CheckMark]);
    ImGui::SameLine(0.0f, 4.0f);
    label(activity->c_str());
    ImGui::SameLine(0.0f, kGapBetween);
    // Without input the window would draw no further frame, and the spinner and seconds would
    // stand still.
    if (ctx) ctx->request_repaint_in(kSpinnerStep);
  }

  // The right-hand fields keep their width; the status line gets the rest.
  const auto width = [](const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; };
  for (const std::string* s : {&folder, &problems, &model}) want_glyphs(*s, ImGui::GetFont());
  // Three gaps: one before the folder and two between the fields.
  const float right = width(folder) + width(problems) + width(model) + kGapBetween * 3;
  // A language server's progress or stop, beside the status.
  const float language = language_status_width(app.language_servers);
  // With a window 1000 wide, fields of 100, 60 and 140 and no activity, right is 300 + 54 = 354
  // and the status gets 1000 - 8 - 354 - 8 = 630. It ends at 638, and the folder starts one gap
  // on, at 656.
  const float status_width =
      ImGui::GetWindowWidth() - ImGui::GetCursorPosX() - right - kPadX - (language > 0 ? language + kGapBetween : 0);
  // The floor of 40 also keeps the width from going negative in a narrow window.
  fitted_text(app.status.get(), std::max(40.0f, status_width));
  if (language > 0) {
    ImGui::SameLine(0.0f, kGapBetween);
    draw_language_status(app.language_servers);
  }

  ImGui::SameLine(0.0f, kGapBetween);
  // Adds back the gap counted before the folder, so the model ends kPadX from the edge. When space
  // runs out the cursor wins, and the fields move right rather than cover the status.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowWidth() - right - kPadX + kGapBetween));
  ImGui::PushStyleColor(ImGuiCol_Text, weak);
  label(folder.c_str());
  ImGui::PopStyleColor();
  // Popping a colour adds no item, so the hover test still means the folder label; the tooltip
  // gives the full path.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Builds in %s", path_display(where).c_str());
  ImGui::SameLine(0.0f, kGapBetween);
  label(problems.c_str());
  ImGui::SameLine(0.0f, kGapBetween);
  ImGui::PushStyleColor(ImGuiCol_Text, weak);
  label(model.c_str());
  ImGui::PopStyleColor();
}

}  // namespace oak::ui

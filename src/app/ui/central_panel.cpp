#include "app/ui/central_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "app/ui/language_features.hpp"
#include "codegen/code_file.hpp"
#include "codegen/ui/prompt_bar.hpp"
#include "editor/tab_diagnostics.hpp"
#include "editor/tab_editor.hpp"
#include "editor/tabs.hpp"
#include "editor/ui/close_prompt.hpp"
#include "editor/ui/code_editor.hpp"
#include "editor/ui/diagnostic_marks.hpp"
#include "editor/ui/disk_bar.hpp"
#include "editor/ui/editor_bars.hpp"
#include "editor/ui/group_frame.hpp"
#include "editor/ui/laid_out_text.hpp"
#include "editor/ui/line_number_column.hpp"
#include "highlight/theme.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"
#include "util/text.hpp"
#include "welcome/ui/welcome_screen.hpp"

namespace oak::ui {
namespace {

constexpr float kGap = 10.0f;
constexpr float kEditorLineHeight = 14.0f;
constexpr int kMinEditorLines = 10;

ImU32 u32(const ImVec4& colour) { return ImGui::ColorConvertFloat4ToU32(colour); }

// The final path component as text; a path without one (the root, or one
// ending in "..") is shown whole.
std::string tab_label(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  if (name.empty() || name == "." || name == "..") return path_display(path);
  return path_display(name);
}

// "📝 Editing: " and the path, its start cut off ("…") to fit `width` in
// the heading font; the path's end names the file.
std::string editing_header(const std::string& path, float width) {
  const std::string prefix = "\xF0\x9F\x93\x9D Editing: ";
  ImFont* f = font(FontRole::Heading);
  const auto fits = [&](const std::string& text) {
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.c_str()).x <= width;
  };
  if (fits(prefix + path)) return prefix + path;
  for (std::size_t cut = 1; cut < path.size(); ++cut) {
    if ((static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) continue;  // inside a character
    const std::string shown = prefix + "\xE2\x80\xA6" + path.substr(cut);
    if (fits(shown)) return shown;
  }
  return prefix + "\xE2\x80\xA6";
}

void vertical_gap() { ImGui::Dummy(ImVec2(0.0f, kGap)); }

void draw_editor_area(MyApp& app, const GuiContextHandle& ctx, Tab& tab, const Visuals& v,
                      float width, float bottom_margin) {
  editor::TabEditor& ed = app.documents.editors.for_tab(tab);
  // Decided once per tab, from the file as it was opened.
  if (!ed.indent_decided) {
    ed.model.set_tab_indent(editor::indents_with_tabs(tab.path, tab.text));
    ed.indent_decided = true;
  }
  if (app.syntax_set && app.theme) {
    const hl::Grammar& grammar = editor::editor_grammar(*app.syntax_set, tab.path);
    if (!ed.layouter || !ed.layouter->made_for(app.syntax_set.get(), app.theme.get(), &grammar))
      ed.layouter = std::make_unique<editor::HighlightLayouter>(app.syntax_set, app.theme, grammar);
  }

  const ImGuiStyle& style = ImGui::GetStyle();
  // The editor takes the panel's height down to the frame's own margin; the
  // panel does not scroll, the editor alone does.
  const float min_height = kMinEditorLines * kEditorLineHeight + style.ScrollbarSize;
  const ImVec2 size(width, std::max(min_height, ImGui::GetContentRegionAvail().y - bottom_margin));
  ImGui::BeginChild("editor_scroll", size, false, ImGuiWindowFlags_HorizontalScrollbar);
  // One scroll area serves every tab, and each keeps its own place in it:
  // put back in the next frame, once the area has measured this tab's text.
  const bool returning = app.documents.editors.shown_tab != tab.id;
  if (returning) {
    ImGui::SetScrollX(ed.scroll_x);
    ImGui::SetScrollY(ed.scroll_y);
    app.documents.editors.shown_tab = tab.id;
    if (ctx) ctx->request_repaint();
  }

  // The editor is drawn before the numbers (it handles this frame's input,
  // so the numbers count the text as it ends the frame), right of the
  // column as wide as it was last frame (it changes only with the number of
  // digits).
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImGuiID column_key = ImGui::GetID("line_number_width");
  const float column = ImGui::GetStateStorage()->GetFloat(column_key, 0.0f);
  ImGui::SetCursorScreenPos(ImVec2(start.x + column + style.ItemSpacing.x, start.y));
  // The code sits on the theme's own background, so its colours read the
  // same in dark and light visuals; the frame around it follows the visuals.
  editor::ui::CodeEditorLook look;
  if (ed.layouter) {
    look.text = look.caret = editor::ui::opaque(ed.layouter->theme().default_foreground());
    look.background = editor::ui::opaque(ed.layouter->theme().background());
  } else {
    look.text = look.caret = u32(v.text);
    look.background = u32(v.extreme_bg);
  }
  look.selection = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
  EditorAssist assist(app, tab, ed, ctx);
  const auto marks = [&](const editor::ui::EditorPaint& paint) {
    editor::ui::draw_diagnostic_marks(paint, editor::tab_diagnostics(ed, tab.text, tab.path, app.build.problems));
    assist.decorate(paint);
  };
  const float line_height = editor::ui::code_editor("code_editor", ed, tab.text, ImGui::GetContentRegionAvail(), look,
                                                    ctx, marks, assist.intercept());
  assist.after();
  ImGui::SetCursorScreenPos(start);
  ImGui::GetStateStorage()->SetFloat(column_key, draw_line_numbers(tab.text, line_height, u32(v.weak_text)));

  if (!returning) {
    ed.scroll_x = ImGui::GetScrollX();
    ed.scroll_y = ImGui::GetScrollY();
  }
  ImGui::EndChild();
}

void draw_prompt_frame(MyApp& app, const GuiContextHandle& ctx, const Visuals& v) {
  // The prompt field asks for all the width, so the frame spans the panel
  // and stands centred as it is. (Centring it by last frame's width made it
  // lag behind every widening of the window, off to the right.)
  editor::ui::FrameStyle style;
  style.margin_left = style.margin_right = 10.0f;
  style.margin_top = style.margin_bottom = 12.0f;
  style.fill = u32(v.extreme_bg);
  style.stroke = ImGui::GetColorU32(ImGuiCol_Border);
  {
    editor::ui::GroupFrame frame(style);
    const PromptBarAction asked = render_prompt_bar(app.prompt, app.prompt_focused, generating(app));
    // A request starts only while no other work runs.
    if (asked == PromptBarAction::send && !app.busy.get())
      codegen::run_task(app.request_wiring(), ctx, app.prompt, app.gpio_dialog_opening());
    if (asked == PromptBarAction::send_and_fix) run_prompt_and_fix(app, ctx);
    if (asked == PromptBarAction::stop) {
      app.codegen.stop_generation();
      app.run_fix.stop();
    }
  }
}

}  // namespace

void draw_tab_strip(MyApp& app) {
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  std::optional<std::size_t> close_request;
  // Labels on the same baseline as the buttons' text.
  if (!app.documents.open_tabs.empty()) ImGui::AlignTextToFramePadding();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float close_width = ImGui::CalcTextSize("[X]").x + style.FramePadding.x * 2;
  const float row_end = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  for (std::size_t i = 0; i < app.documents.open_tabs.size(); ++i) {
    // The name is drawn as plain text: a file name may contain "##".
    const Tab& tab = app.documents.open_tabs[i];
    const std::string label =
        tab_label(tab.path) + (tab.dirty() ? " ●" : "") + (tab.disk.deleted ? " (deleted on disk)" : "");
    oak::ui::want_glyphs(label, ImGui::GetFont());
    const ImVec2 text_size = ImGui::CalcTextSize(label.c_str(), label.c_str() + label.size(), false);
    // Tabs that do not fit the row start another one: none is cut off.
    const float tab_width = text_size.x + style.ItemSpacing.x + close_width;
    if (i > 0 && ImGui::GetCursorScreenPos().x + tab_width > row_end) {
      ImGui::NewLine();
      ImGui::AlignTextToFramePadding();
    }
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginGroup();
    // Where the selectable would put its own label: on the row's baseline.
    const ImVec2 text_pos(ImGui::GetCursorScreenPos().x,
                          ImGui::GetCursorScreenPos().y + ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset);
    if (ImGui::Selectable("##tab", app.documents.active_tab == i, 0, text_size)) app.documents.active_tab = i;
    ImGui::GetWindowDrawList()->AddText(text_pos, ImGui::GetColorU32(ImGuiCol_Text), label.c_str(),
                                        label.c_str() + label.size());
    IMGUI_TEST_ENGINE_ITEM_INFO(ImGui::GetItemID(), label.c_str(), g.LastItemData.StatusFlags);
    ImGui::SameLine();
    if (ImGui::Button("[X]")) close_request = i;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Close tab");
    ImGui::EndGroup();
    ImGui::PopID();
    ImGui::SameLine();
  }
  ImGui::NewLine();
  if (close_request) request_tab_close(app.documents, *close_request);
}

void draw_editor_frame(MyApp& app, const GuiContextHandle& ctx, std::size_t index) {
  Tab& tab = app.documents.open_tabs[index];
  const Visuals v = visuals(app.dark_theme);
  editor::ui::FrameStyle style;
  style.fill = u32(v.panel_fill);
  style.stroke = u32(v.noninteractive_bg);
  const float inner_width = ImGui::GetContentRegionAvail().x - style.margin_left - style.margin_right;
  editor::ui::GroupFrame frame(style);
  ImGui::PushStyleColor(ImGuiCol_Text, v.hyperlink);
  const std::string path = path_display(tab.path);
  const std::string header = editing_header(path, ImGui::GetContentRegionAvail().x);
  heading(header.c_str());
  ImGui::PopStyleColor();
  if (ImGui::IsItemHovered() && header.size() < path.size()) ImGui::SetTooltip("%s", path.c_str());
  draw_disk_bar(app.documents, tab);
  draw_find_bar(app.documents, tab, app.documents.editors.for_tab(tab), app.status);
  draw_go_to_line_bar(app.documents, tab, app.documents.editors.for_tab(tab));
  draw_editor_area(app, ctx, tab, v, inner_width, style.margin_bottom + ImGui::GetStyle().WindowPadding.y);
}

void draw_central_panel(MyApp& app, const GuiContextHandle& ctx) {
  app.documents.editors.retain_only(app.documents.open_tabs);
  // A tab made without a baseline starts clean with the text it was given.
  for (Tab& tab : app.documents.open_tabs)
    if (!tab.baseline) tab.mark_clean();
  // The prompt frame comes first, so it stays where it is whether or not a
  // tab is open; the editor below fills the rest of the panel.
  const Visuals v = visuals(app.dark_theme);
  vertical_gap();
  draw_prompt_frame(app, ctx, v);
  vertical_gap();
  draw_tab_strip(app);
  if (app.documents.active_tab && *app.documents.active_tab < app.documents.open_tabs.size()) {
    ImGui::Separator();
    draw_editor_frame(app, ctx, *app.documents.active_tab);
  } else if (app.documents.open_tabs.empty()) {
    // The first screen takes the editor's place.
    if (welcome::ui::draw_welcome(app.welcome, app.settings, code_target(app.open_folders.get()),
                                  ImGui::GetContentRegionAvail().y) &&
        ctx)
      ctx->request_repaint();
  }
  if (app.documents.editors.asking()) draw_close_prompt(app.documents, app.save_services());
}

}  // namespace oak::ui

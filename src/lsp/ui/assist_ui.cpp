/*
 * Takes the keys for the language features and draws their popups over the text editor with Dear
 * ImGui. take_keys turns key presses into calls on Assist and collects the typed characters;
 * draw_over_editor handles clicks, passes the typed characters on and then draws the popups from
 * the state Assist holds. A popup window is drawn only in the tab whose path it was opened for.
 * The hover also keeps its own pointer state in ImGui's storage from frame to frame. Inlay hints
 * are separate and go straight into a draw list.
 */
#include "lsp/ui/assist_ui.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "editor/editor_model.hpp"
#include "editor/tab.hpp"
#include "editor/tab_editor.hpp"
#include "lsp/client.hpp"
#include "ui/fonts.hpp"

namespace oak::lsp::ui {
namespace {

using oak::ui::font;
using oak::ui::FontRole;

// Limits the height of the completion list only; further rows are reached by scrolling.
constexpr int kMaxRows = 10;

// Repeats while the key is held, so that holding an arrow runs through a list.
bool key(ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), true); }
// Fires once for each press, so a held key does not send the same request again and again.
bool key_native(int native) { return ImGui::IsKeyPressed(native, false); }

// GLFW's codes, as the window backend reports them.
constexpr int kSpace = 32;
constexpr int kPeriod = 46;
constexpr int kF2 = 291;
constexpr int kF12 = 301;

// The top left corner of the caret's cell on screen. Column 8 with cells 7.5 wide lies 60 to the
// right of the origin. Popups below the line add line_height themselves.
ImVec2 caret_point(const editor::EditorModel& model, const EditorGeometry& g) {
  const std::size_t line = model.lines().line_of(model.caret());
  return {g.origin.x + static_cast<float>(model.column_at(model.caret())) * g.cell_width,
          g.origin.y + static_cast<float>(line) * g.line_height};
}

ImVec2 point_of(const editor::EditorModel& model, const EditorGeometry& g, std::size_t offset) {
  const std::size_t line = model.lines().line_of(offset);
  return {g.origin.x + static_cast<float>(model.column_at(offset)) * g.cell_width,
          g.origin.y + static_cast<float>(line) * g.line_height};
}

// A popup must not take the focus when it appears, or typing would stop reaching the editor. NoNav
// keeps ImGui's own navigation off the arrow keys, which take_keys handles.
constexpr ImGuiWindowFlags kPopupFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                         ImGuiWindowFlags_AlwaysAutoResize;

// The numbers are the protocol's completion item kinds. Other kinds get a blank, so that labels
// still line up in the mono font.
std::string kind_mark(int kind) {
  switch (kind) {
    case 2: case 3: case 4: return "ƒ";
    case 5: case 10: return "·";
    case 6: return "v";
    case 7: case 22: return "T";
    case 9: return "M";
    case 14: return "k";
    case 15: return "…";
    case 21: return "c";
    default: return " ";
  }
}

void draw_completion(AssistFrame& f, const EditorGeometry& g) {
  const Assist::Completion& c = f.assist.completion();
  if (!c.open || c.path != f.tab.path || c.shown.empty()) return;
  const ImVec2 at = caret_point(f.editor.model, g);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y + g.line_height));
  ImGui::SetNextWindowBgAlpha(0.97f);
  if (ImGui::Begin("##completion", nullptr, kPopupFlags)) {
    ImGui::PushFont(font(FontRole::Mono));
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const std::size_t rows = std::min<std::size_t>(c.shown.size(), kMaxRows);
    // The width in characters: the longest label and detail plus 5 for the mark and gaps, at least
    // 20 and at most 70. A label of 12 with a detail of 30 asks for 47. Only the first 200 items
    // are measured, the same ones that are drawn below.
    std::size_t width = 20;
    for (std::size_t k = 0; k < c.shown.size() && k < 200; ++k) {
      const CompletionItem& item = c.list.items[c.shown[k]];
      width = std::max(width, item.label.size() + item.detail.size() + 5);
    }
    const float w = std::min(70.0f, static_cast<float>(width)) * ImGui::CalcTextSize("M").x;
    ImGui::BeginChild("##completion_rows",
                      ImVec2(w + ImGui::GetStyle().ScrollbarSize + 8, row * static_cast<float>(rows) + 4), false,
                      ImGuiWindowFlags_NoNav);
    // A click is only noted here and acted on after the loop, because accepting an item may change
    // the list that is being walked.
    std::optional<std::size_t> clicked;
    for (std::size_t k = 0; k < c.shown.size() && k < 200; ++k) {
      const CompletionItem& item = c.list.items[c.shown[k]];
      // The row number is the ID, since two items can have the same label.
      ImGui::PushID(static_cast<int>(k));
      const bool selected = k == c.selected;
      const std::string text = kind_mark(item.kind) + " " + item.label;
      if (ImGui::Selectable(text.c_str(), selected, 0, ImVec2(w, 0))) clicked = k;
      if (!item.detail.empty()) {
        // Starts the detail at the row width less its own width, which lines it up on the right.
        ImGui::SameLine(w - ImGui::CalcTextSize(item.detail.c_str()).x);
        ImGui::TextDisabled("%s", item.detail.c_str());
      }
      if (selected && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
      // Scrolls only when the selected row is out of view, so moving within the visible rows
      // leaves the list still.
      if (selected && f.assist.completion().answers && !ImGui::IsItemVisible()) ImGui::SetScrollHereY();
      ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::PopFont();
    if (clicked) {
      // move_selection takes a step, not an index: a click on row 5 while row 2 is selected moves
      // by 3. It has to come before accept, which is not told the row.
      f.assist.move_selection(static_cast<int>(*clicked) - static_cast<int>(c.selected));
      f.assist.accept(f.client, f.editor.model);
      // The click went to the popup, so the editor has to ask for the keyboard again.
      f.editor.take_keyboard = true;
    }
  }
  ImGui::End();
}

void draw_signature(AssistFrame& f, const EditorGeometry& g) {
  const Assist::Signature& s = f.assist.signature();
  if (!s.open || s.path != f.tab.path || s.label.empty()) return;
  const ImVec2 at = caret_point(f.editor.model, g);
  ImGui::PushFont(font(FontRole::Mono));
  // The window stands above the caret's line, clear of the completion list below it. Its height is
  // needed before Begin, so it is worked out from one line of text and the padding.
  const float h = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y * 2;
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y - h - 2));
  if (ImGui::Begin("##signature", nullptr, kPopupFlags)) {
    // Splits the label around the current parameter to colour it: "f(int a, int b)" with [2,7)
    // gives "f(", "int a" and ", int b)". This needs param_begin <= param_end, and both within the
    // label.
    const std::string_view label = s.label;
    const std::string before(label.substr(0, s.param_begin));
    const std::string param(label.substr(s.param_begin, s.param_end - s.param_begin));
    const std::string after(label.substr(s.param_end));
    ImGui::TextUnformatted(before.c_str());
    // Without a current parameter the label is drawn in one colour. SameLine(0, 0) joins the
    // pieces without a gap.
    if (!param.empty()) {
      ImGui::SameLine(0, 0);
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_PlotLinesHovered));
      ImGui::TextUnformatted(param.c_str());
      ImGui::PopStyleColor();
    }
    ImGui::SameLine(0, 0);
    ImGui::TextUnformatted(after.c_str());
  }
  ImGui::End();
  ImGui::PopFont();
}

void draw_rename(AssistFrame& f, const EditorGeometry& g) {
  Assist::Rename& r = f.assist.rename();
  if (!r.open || r.path != f.tab.path) return;
  // Placed at the renamed symbol's offset rather than at the caret.
  const ImVec2 at = point_of(f.editor.model, g, r.offset);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y + g.line_height));
  bool commit = false;
  bool cancel = false;
  // Unlike the other popups this one has a text field, so it may take the focus.
  if (ImGui::Begin("##rename", nullptr, kPopupFlags & ~ImGuiWindowFlags_NoFocusOnAppearing)) {
    ImGui::TextUnformatted("✏️ Rename to:");
    ImGui::SameLine();
    ImGui::PushFont(font(FontRole::Mono));
    // ImGui edits a plain character buffer, so the name is copied in and back out each frame;
    // r.name keeps it between frames.
    char buf[256];
    const std::size_t n = std::min(r.name.size(), sizeof(buf) - 1);
    std::copy_n(r.name.data(), n, buf);
    buf[n] = 0;
    // Only on the first frame; asking on each one would keep pulling the focus back to the field.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("M").x * 28);
    if (ImGui::InputText("##rename_field", buf, sizeof(buf),
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
      commit = true;
    r.name = buf;
    if (ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) cancel = true;
    ImGui::PopFont();
  }
  ImGui::End();
  if (commit) {
    f.assist.commit_rename(f.client, f.tab, f.services);
    f.editor.take_keyboard = true;
  } else if (cancel) {
    f.assist.cancel_rename();
    f.editor.take_keyboard = true;
  }
}

void draw_actions(AssistFrame& f, const EditorGeometry& g) {
  Assist::Actions& a = f.assist.actions();
  if (!a.open || a.path != f.tab.path || a.items.empty()) return;
  const ImVec2 at = caret_point(f.editor.model, g);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y + g.line_height));
  // Applied after the loop, because applying an action may change the items being drawn.
  std::optional<std::size_t> chosen;
  if (ImGui::Begin("##quick_fixes", nullptr, kPopupFlags)) {
    for (std::size_t k = 0; k < a.items.size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      const std::string text = "🩹 " + a.items[k].title;
      if (ImGui::Selectable(text.c_str(), k == a.selected)) chosen = k;
      ImGui::PopID();
    }
  }
  ImGui::End();
  if (chosen) {
    f.assist.apply_action(f.client, *chosen, f.services);
    f.editor.take_keyboard = true;
  }
}

// Asks for a hover once the pointer has rested on a symbol and draws the answer as a tooltip. The
// last pointer place, the time it came to rest and the quiet flag live in the current window's
// storage, so calls must come from the same window each frame.
void draw_hover(AssistFrame& f, const EditorGeometry& g, const GuiContextHandle& ctx) {
  ImGuiIO& io = ImGui::GetIO();
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID rest_key = ImGui::GetID("##hover_rest");
  const ImGuiID x_key = ImGui::GetID("##hover_x");
  const ImGuiID y_key = ImGui::GetID("##hover_y");
  const ImGuiID quiet_key = ImGui::GetID("##hover_quiet");
  const ImVec2 mouse = io.MousePos;
  // A click or a key hides the hover until the pointer moves again.
  const bool busy = ImGui::IsMouseDown(0) || ImGui::IsMouseClicked(0) || !io.InputQueueCharacters.empty() ||
                    f.assist.completion().open || f.assist.rename().open || f.assist.actions().open ||
                    f.editor.last_input_time >= ImGui::GetTime();
  // The flag outlasts the click or key itself: later frames stay quiet until the pointer moves by
  // more than 2 pixels in x or y.
  if (busy) store->SetBool(quiet_key, true);
  if (!g.hovered || busy || store->GetBool(quiet_key, false)) {
    if (store->GetBool(quiet_key, false) && (std::fabs(store->GetFloat(x_key, -1e6f) - mouse.x) > 2.0f ||
                                             std::fabs(store->GetFloat(y_key, -1e6f) - mouse.y) > 2.0f) &&
        !busy) {
      // The stored place is left as it was, so `moved` below comes out true and the rest time
      // starts anew.
      store->SetBool(quiet_key, false);
    } else {
      store->SetFloat(x_key, mouse.x);
      store->SetFloat(y_key, mouse.y);
      // No offset means the pointer is on nothing to ask about.
      f.assist.hover_at(f.client, f.tab, std::nullopt);
      return;
    }
  }
  // Small jitter does not restart the wait. The place is stored only on a real move, so slow drift
  // adds up: from 100, 101.5 is no move but 102.5 is. The far-off default makes the first frame
  // count as a move.
  const bool moved = std::fabs(store->GetFloat(x_key, -1e6f) - mouse.x) > 2.0f ||
                     std::fabs(store->GetFloat(y_key, -1e6f) - mouse.y) > 2.0f;
  const double now = ImGui::GetTime();
  if (moved) {
    store->SetFloat(x_key, mouse.x);
    store->SetFloat(y_key, mouse.y);
    store->SetFloat(rest_key, static_cast<float>(now));
  }
  const double rest_since = store->GetFloat(rest_key, static_cast<float>(now));
  const editor::EditorModel& model = f.editor.model;
  const float row = std::floor((mouse.y - g.origin.y) / g.line_height);
  const float col = std::floor((mouse.x - g.origin.x) / g.cell_width);
  if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= model.lines().line_count()) {
    f.assist.hover_at(f.client, f.tab, std::nullopt);
    return;
  }
  const auto line = static_cast<std::size_t>(row);
  const std::size_t offset = model.offset_at(line, static_cast<int>(col));
  // Beyond the line's end there is no symbol.
  if (offset >= model.lines().line_end(model.text(), line) && model.column_at(offset) <= static_cast<int>(col)) {
    f.assist.hover_at(f.client, f.tab, std::nullopt);
    return;
  }
  const Assist::Hover& h = f.assist.hover();
  // Anywhere within the word already asked about, the tooltip stays and no new wait begins.
  const bool on_shown = h.asked && h.path == f.tab.path && offset >= h.word_begin && offset < h.word_end;
  if (!on_shown) {
    if (now - rest_since >= kHoverDelay) {
      f.assist.hover_at(f.client, f.tab, offset);
    } else {
      f.assist.hover_at(f.client, f.tab, std::nullopt);
      // A resting pointer brings no events, so a frame is requested for when the wait ends. After
      // 0.2 seconds of rest that is in 0.32 seconds; the extra 0.02 puts it just past the limit.
      if (ctx) ctx->request_repaint_in(kHoverDelay - (now - rest_since) + 0.02);
      return;
    }
  }
  // Nothing to show: no tooltip, not even an empty one.
  if (h.blocks.empty()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
  bool first = true;
  for (const HoverBlock& b : h.blocks) {
    if (!first && b.kind != HoverBlock::Kind::rule) ImGui::Spacing();
    first = false;
    switch (b.kind) {
      case HoverBlock::Kind::rule: ImGui::Separator(); break;
      case HoverBlock::Kind::code:
        ImGui::PushFont(font(FontRole::Mono));
        ImGui::TextUnformatted(b.text.c_str());
        ImGui::PopFont();
        break;
      case HoverBlock::Kind::text: ImGui::TextUnformatted(b.text.c_str()); break;
    }
  }
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace

// The order of the checks matters: an open popup has first claim on the arrows, Enter, Tab and
// Escape, and then come the feature keys. The first match returns, so one frame does one thing.
bool take_keys(AssistFrame& f, std::string& typed) {
  ImGuiIO& io = ImGui::GetIO();
  typed.clear();
  for (const ImWchar c : io.InputQueueCharacters) {
    // Control characters such as Enter, Tab and Delete are keys, not typed text.
    if (c < 0x20 || c == 0x7F) continue;
    char buf[5];
    typed += ImTextCharToUtf8(buf, static_cast<unsigned>(c));
  }
  // Ctrl together with Alt does not count as Ctrl, because AltGr can arrive that way and its
  // characters are real text.
  const bool ctrl = io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
  if (ctrl) typed.clear();
  editor::EditorModel& model = f.editor.model;
  Assist& a = f.assist;
  // A popup left open in another tab must not take this tab's keys.
  const bool list_open = a.completion().open && a.completion().path == f.tab.path;
  const bool fixes_open = a.actions().open && a.actions().path == f.tab.path;
  if (list_open || fixes_open) {
    if (key(ImGuiKey_UpArrow) || key(ImGuiKey_DownArrow)) {
      const int d = key(ImGuiKey_UpArrow) ? -1 : 1;
      if (list_open) {
        a.move_selection(d);
      } else {
        auto& acts = a.actions();
        // Adding the size first lets a step of -1 wrap round: with 3 items, up from 0 gives 2 and
        // down from 2 gives 0. There must be at least one item.
        acts.selected = (acts.selected + acts.items.size() + static_cast<std::size_t>(d + 0)) % acts.items.size();
      }
      return true;
    }
    // Tab accepts a completion only; with just the quick fixes open it is left to the editor.
    if (key(ImGuiKey_Enter) || key(ImGuiKey_KeyPadEnter) || (list_open && key(ImGuiKey_Tab))) {
      if (list_open) a.accept(f.client, model);
      else a.apply_action(f.client, a.actions().selected, f.services);
      // Empties the queue so that the same key press does not also put a character into the text.
      io.InputQueueCharacters.resize(0);
      return true;
    }
  }
  // Signature help takes no other key, but Escape closes it too. With nothing open, Escape is left
  // to the editor.
  if (key(ImGuiKey_Escape) &&
      (list_open || fixes_open || (a.signature().open && a.signature().path == f.tab.path))) {
    a.close_all();
    return true;
  }
  if (ctrl && key_native(kSpace)) {
    a.complete(f.client, f.tab, model);
    io.InputQueueCharacters.resize(0);
    return true;
  }
  if (ctrl && key_native(kPeriod)) {
    a.code_actions(f.client, f.tab, model, f.services);
    return true;
  }
  // Shift is left out, since it tells F12 for the definition from Shift+F12 for the references.
  const bool plain = !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
  if (key_native(kF12) && plain && !io.KeyShift) {
    a.go_to_definition(f.client, f.tab, model.caret(), f.services);
    return true;
  }
  if (key_native(kF12) && plain && io.KeyShift) {
    a.find_references(f.client, f.tab, model.caret(), f.services);
    return true;
  }
  if (key_native(kF2) && plain && !io.KeyShift) {
    a.start_rename(f.tab, model.caret());
    return true;
  }
  if (io.KeyAlt && !io.KeyCtrl && !io.KeyShift && key(ImGuiKey_LeftArrow)) {
    a.go_back(f.services);
    return true;
  }
  // Not taken: the editor handles the keys, and `typed` holds the characters of this frame.
  return false;
}

void draw_over_editor(AssistFrame& f, const EditorGeometry& geometry, const std::string& typed,
                      const GuiContextHandle& ctx) {
  ImGuiIO& io = ImGui::GetIO();
  if (geometry.hovered && io.MouseClicked[0] && io.KeyCtrl && !io.KeyShift) {
    // The click has put the caret under the pointer already.
    f.assist.go_to_definition(f.client, f.tab, f.editor.model.caret(), f.services);
  } else if (geometry.hovered && io.MouseClicked[0]) {
    // Any other click in the text, including one with both Ctrl and Shift, closes what is open.
    f.assist.close_all();
  }
  // Has to run before the drawing, so that the popups show the state after this frame's typing.
  f.assist.after_typing(f.client, f.tab, f.editor.model, typed);
  draw_completion(f, geometry);
  draw_signature(f, geometry);
  draw_rename(f, geometry);
  draw_actions(f, geometry);
  // Comes last because it checks which popups are still open after the others have handled their
  // clicks and keys.
  draw_hover(f, geometry, ctx);
}

void draw_inlay_hints(const std::vector<Assist::InlayHint>& hints, const editor::EditorModel& model, ImDrawList& dl,
                      const EditorGeometry& g, std::size_t first_line, std::size_t last_line) {
  if (hints.empty()) return;
  // The editor has no room inside a line for them: a line's hints follow
  // its end, in their order, dimmed.
  std::map<std::size_t, std::string> by_line;
  for (const Assist::InlayHint& h : hints) {
    // Hints can be older than the text, so one beyond its end is dropped. An offset equal to the
    // size is still a place, the end of the text.
    if (h.offset > model.text().size()) continue;
    const std::size_t line = model.lines().line_of(h.offset);
    // last_line itself is not drawn.
    if (line < first_line || line >= last_line) continue;
    std::string& text = by_line[line];
    // The first hint of a line opens the bracket and later ones follow after two spaces; the loop
    // below closes it. Hints "a" and "b" become "‹a  b›".
    text += text.empty() ? "\u2039" : "  ";
    text += h.label;
  }
  ImFont* mono = font(FontRole::Mono);
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  for (auto& [line, text] : by_line) {
    text += "\u203A";
    const std::size_t end = model.lines().line_end(model.text(), line);
    const ImVec2 at = point_of(model, g, end);
    // Starts two cells after the line's end, to set it apart from the code. If there is no mono
    // font, the current font size is used.
    dl.AddText(mono, mono ? mono->FontSize : ImGui::GetFontSize(), ImVec2(at.x + 2 * g.cell_width, at.y), colour,
               text.c_str());
  }
}

}  // namespace oak::lsp::ui

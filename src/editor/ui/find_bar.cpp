/*
 * Runs the find and replace bar for the active tab. Shortcuts become a request, the request opens
 * the bar, and the query field and toggles are read before the matches are refreshed, so the
 * stepping, the counter and the replacing below work on this frame's search. Anything that moves
 * the selection sets one flag, which at the end asks the editor to bring the caret into view.
 * Closing is left to the very end, so the whole bar is laid out first.
 */
#include "editor/ui/editor_bars.hpp"

#include <imgui.h>

#include <string>
#include <utility>

#include "editor/find_session.hpp"
#include "editor/tab_editor.hpp"
#include "editor/ui/bar_input.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak::ui {
namespace {

using Request = editor::FindSession::Request;

constexpr float kFieldWidth = 260.0f;

void tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A button that keeps the pressed look while its option is on.
void toggle(const char* label, bool& on, const char* tip) {
  // The colour is chosen before the click is handled, so a toggled button changes its look on the
  // next frame.
  ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(on ? ImGuiCol_ButtonActive : ImGuiCol_Button));
  if (ImGui::Button(label)) on = !on;
  ImGui::PopStyleColor();
  tooltip(tip);
}

bool button(const char* label, const char* tip) {
  // The arrows and the cross lie outside ASCII, so their glyphs are requested before the button
  // draws them.
  want_glyphs(label, ImGui::GetFont());
  const bool clicked = ImGui::Button(label);
  tooltip(tip);
  return clicked;
}

void close_bar(editor::FindSession& find, editor::TabEditor& ed) {
  find.close();
  ed.find_matches.clear();
  ed.take_keyboard = true;
}

}  // namespace

void draw_find_bar(editor::Documents& documents, Tab& tab, editor::TabEditor& ed,
                   const SharedCell<std::string>& status) {
  editor::FindSession& find = documents.find_bar;
  editor::EditorModel& model = ed.model;
  const bool keys = bar_keys_free();
  if (keys && ctrl_pressed(kKeyF)) find.request = Request::find;
  if (keys && ctrl_pressed(kKeyH)) find.request = Request::replace;
  // The request is tested apart from the keys, so one left in the session by other means opens the
  // bar too.
  if (find.request != Request::none) {
    model.bind(tab.text);
    find.open_bar(model, find.request == Request::replace);
    find.request = Request::none;
    documents.go_to_line.open = false;  // one bar at a time
  }
  if (!find.open) {
    // Cleared on each closed frame, so no matches from an earlier search stay behind to be
    // highlighted.
    ed.find_matches.clear();
    return;
  }
  model.bind(tab.text);
  const bool shift = ImGui::GetIO().KeyShift;

  // The exchange asks for focus once. Repeating it each frame would pull the keyboard back from
  // the replacement field.
  const FieldOutcome query = bar_field(kFindQueryField, "Find", find.query, kFieldWidth,
                                       std::exchange(find.focus_query, false), find.select_query);
  // Enter steps to the next match and typing goes on in the field.
  if (query.entered) ImGui::SetKeyboardFocusHere(-1);
  // The wish to select the query is held until the field reports itself active, because focus may
  // arrive a frame after it was requested.
  if (query.active) find.select_query = false;
  ImGui::SameLine();
  toggle("Aa", find.options.match_case, "Match case");
  ImGui::SameLine();
  toggle("Word", find.options.whole_word, "Whole word");

  // Searched after the field and the toggles, so this frame shows what they did.
  const auto change = ed.find_matches.refresh(model.text(), model.version(), find.query, find.options);
  const std::vector<editor::Match>& matches = ed.find_matches.matches();
  bool moved = find.follow(model, matches, change);

  ImGui::SameLine();
  const bool previous = button("\xE2\x86\x91##previous_match", "Previous match (Shift+F3)");
  ImGui::SameLine();
  const bool next = button("\xE2\x86\x93##next_match", "Next match (F3)");
  const bool f3 = keys && ImGui::IsKeyPressed(kKeyF3, true);
  if (previous || next || query.entered || f3) {
    // The buttons decide their own direction and ignore Shift, while Enter and F3 go backwards
    // with it. Shift+F3 gives false, but clicking Next with Shift held still gives true.
    const bool forward = next || (!previous && !shift);
    // The step stands left of the || so that it runs even when follow() has already moved the
    // selection.
    moved = find.step(model, matches, forward) || moved;
  }
  if (!find.query.empty()) {
    ImGui::SameLine();
    label(editor::match_count_text(matches, model.selection()).c_str());
  }
  ImGui::SameLine();
  bool close = button("\xC3\x97##close_find", "Close (Escape)");

  if (find.replacing) {
    const FieldOutcome replacement =
        bar_field(kFindReplacementField, "Replace", find.replacement, kFieldWidth, false, false);
    if (replacement.entered) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    // As with stepping, the call comes first so that an earlier move cannot skip the replacement.
    if (ImGui::Button("Replace") || replacement.entered) moved = find.replace_one(model, ed.find_matches) || moved;
    ImGui::SameLine();
    if (ImGui::Button("Replace All")) {
      const Result<std::size_t> replaced = editor::replace_every_match(model, matches, find.replacement);
      // The status shows either the number replaced or the error's message, with the singular for
      // exactly one.
      status.set(replaced ? "Replaced " + std::to_string(*replaced) + (*replaced == 1 ? " match" : " matches")
                              : replaced.error().message);
      moved = true;
    }
  }

  if (moved) ed.reveal_caret = true;
  if (keys && escape_pressed()) close = true;
  if (close) close_bar(find, ed);
}

}  // namespace oak::ui

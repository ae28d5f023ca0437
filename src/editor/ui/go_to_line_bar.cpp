/*
 * Runs the "Go to line" bar: a request opens it with an empty field, and Enter parses the entry
 * into a target. A valid target moves the caret, scrolls it into view and closes the bar, while a
 * bad one leaves the bar open with the reason beside the field.
 */
#include "editor/ui/editor_bars.hpp"

#include <imgui.h>

#include <utility>

#include "editor/go_to_line.hpp"
#include "editor/tab_editor.hpp"
#include "editor/ui/bar_input.hpp"
#include "ui/panels.hpp"

namespace oak::ui {
namespace {

constexpr float kFieldWidth = 120.0f;
const ImVec4 kProblem(0.95f, 0.35f, 0.35f, 1.0f);

void close_bar(editor::GoToLine& go, editor::TabEditor& ed) {
  go.open = false;
  ed.take_keyboard = true;
}

}  // namespace

void draw_go_to_line_bar(editor::Documents& documents, Tab& tab, editor::TabEditor& ed) {
  editor::GoToLine& go = documents.go_to_line;
  const bool keys = bar_keys_free();
  if (keys && ctrl_pressed(kKeyG)) go.requested = true;
  // Reading and clearing the request in one step makes it open the bar once, so later frames do
  // not wipe what is being typed.
  if (std::exchange(go.requested, false)) {
    go.open = go.focus_field = true;
    go.input.clear();
    go.problem.reset();
    documents.find_bar.close();  // one bar at a time
  }
  if (!go.open) return;

  ImGui::AlignTextToFramePadding();
  label("Go to line");
  ImGui::SameLine();
  const FieldOutcome field =
      bar_field(kLineField, "42 or 42:7", go.input, kFieldWidth, std::exchange(go.focus_field, false), false);
  // This asks about the last item, so nothing may be drawn between it and the field. Editing the
  // entry removes the old message.
  if (ImGui::IsItemEdited()) go.problem.reset();
  if (field.entered) {
    const Result<editor::LineTarget> target = editor::parse_line_target(go.input);
    if (target) {
      editor::EditorModel& model = ed.model;
      // The model must hold this tab's text before the line and column are turned into an offset
      // in it.
      model.bind(tab.text);
      model.set_caret(editor::offset_of(model.lines(), model.text(), *target), false);
      ed.reveal_caret = true;
      close_bar(go, ed);
      return;
    }
    go.problem = target.error().message;
    // Enter takes the focus from the field, so it is given back for correcting the entry.
    ImGui::SetKeyboardFocusHere(-1);
  }
  if (go.problem) {
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
    label(go.problem->c_str());
    ImGui::PopStyleColor();
  }
  if (keys && escape_pressed()) close_bar(go, ed);
}

}  // namespace oak::ui

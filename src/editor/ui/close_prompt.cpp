#include "editor/ui/close_prompt.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "editor/tabs.hpp"
#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

constexpr char kPopup[] = "Unsaved Changes";

std::optional<std::size_t> index_of(const MyApp& app, std::uint64_t id) {
  for (std::size_t i = 0; i < app.documents.open_tabs.size(); ++i)
    if (app.documents.open_tabs[i].id == id) return i;
  return std::nullopt;
}

bool cancelled() {
  return ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

enum class Answer { none, save, discard, cancel };

Answer save_discard_or_cancel() {
  Answer answer = Answer::none;
  // Enter takes the default answer, as in any desktop dialog.
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
  if (ImGui::Button("💾 Save") || enter) answer = Answer::save;
  ImGui::SameLine();
  if (ImGui::Button("Don't Save")) answer = Answer::discard;
  ImGui::SameLine();
  if (cancelled()) answer = Answer::cancel;
  return answer;
}

}  // namespace

void request_tab_close(MyApp& app, std::size_t index) {
  if (index >= app.documents.open_tabs.size()) return;
  if (!app.documents.open_tabs[index].dirty()) {
    close_tab(app.documents.open_tabs, app.documents.active_tab, index);
    return;
  }
  app.documents.editors.tab_to_close = app.documents.open_tabs[index].id;
}

namespace {

constexpr char kWindowPopup[] = "Unsaved Changes##window";

// The question before the window closes: every tab with unsaved edits.
void draw_window_close_prompt(MyApp& app) {
  auto& asked = app.documents.editors.window_close;
  if (!begin_question(kWindowPopup)) return;
  label("These files have unsaved changes:");
  for (const Tab& tab : app.documents.open_tabs)
    if (tab.dirty()) label(("  " + path_display(tab.path)).c_str());
  ImGui::Spacing();
  const Answer answer = save_discard_or_cancel();
  if (answer == Answer::save) {
    bool all_saved = true;
    for (std::size_t i = 0; i < app.documents.open_tabs.size(); ++i)
      if (app.documents.open_tabs[i].dirty()) all_saved = save_tab(app, i) && all_saved;
    // A file that could not be saved keeps the window open; the status says why.
    asked.confirmed = all_saved;
  }
  if (answer == Answer::discard) asked.confirmed = true;
  if (answer != Answer::none) {
    asked.asked = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

constexpr char kConflictPopup[] = "File Changed on Disk";

// Save found the file changed by another program: overwrite it or not.
void draw_save_conflict_prompt(MyApp& app) {
  const std::optional<std::size_t> index = index_of(app, *app.documents.editors.save_conflict);
  if (!index) {
    app.documents.editors.save_conflict.reset();
    return;
  }
  if (!begin_question(kConflictPopup)) return;
  const std::string what = "⚠️ " + path_display(app.documents.open_tabs[*index].path) +
                           " changed on disk since it was opened or saved.";
  label(what.c_str());
  label("Overwrite it with the text of the tab?");
  ImGui::Spacing();
  bool done = false;
  if (ImGui::Button("Overwrite")) {
    save_tab(app, *index, SaveMode::overwrite);
    done = true;
  }
  ImGui::SameLine();
  if (cancelled()) {
    app.status.set("Not saved: " + path_display(app.documents.open_tabs[*index].path) + " changed on disk");
    done = true;
  }
  if (done) {
    app.documents.editors.save_conflict.reset();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

using SaveQuestion = editor::EditorSessions::SaveQuestion;

// The other questions before a save, shaped like the one above.
void draw_save_question(MyApp& app) {
  const SaveQuestion asked = *app.documents.editors.save_question;
  const bool about_output = asked.kind == SaveQuestion::Kind::output_exists;
  const std::optional<std::size_t> index = about_output ? std::nullopt : index_of(app, asked.tab_id);
  if (!about_output && !index) {
    app.documents.editors.save_question.reset();
    return;
  }
  std::string question, yes = "Save anyway", name;
  const char* title = "Replace output.txt";
  SaveMode confirmed = SaveMode::overwrite;
  if (index) name = path_display(app.documents.open_tabs[*index].path);
  switch (asked.kind) {
    case SaveQuestion::Kind::link_outside:
      question = name + " is a link to a file outside the project. Save anyway?";
      confirmed = SaveMode::link_confirmed;
      title = "Link Outside the Project";
      break;
    case SaveQuestion::Kind::read_only:
      question = name + " is read-only (mode " + asked.detail + "). Save anyway?";
      confirmed = SaveMode::read_only_confirmed;
      title = "Read-Only File";
      break;
    case SaveQuestion::Kind::output_exists:
      question = "output.txt exists. Replace it?";
      yes = "Replace";
      break;
  }
  if (!begin_question(title)) return;
  label(question.c_str());
  if (asked.kind == SaveQuestion::Kind::link_outside) label(("It leads to " + asked.detail).c_str());
  ImGui::Spacing();
  bool done = false;
  if (ImGui::Button(yes.c_str())) {
    // Reset first: the save may ask its next question.
    app.documents.editors.save_question.reset();
    if (index) {
      save_tab(app, *index, confirmed);
    } else {
      save_output_to_file(app, true);
    }
    done = true;
  }
  ImGui::SameLine();
  if (cancelled()) {
    app.status.set(index ? "Not saved: " + name : std::string("Not saved: output.txt exists"));
    app.documents.editors.save_question.reset();
    done = true;
  }
  if (done) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

void draw_close_prompt(MyApp& app) {
  if (app.documents.editors.save_question) draw_save_question(app);
  if (app.documents.editors.save_conflict) draw_save_conflict_prompt(app);
  if (app.documents.editors.window_close.asked) draw_window_close_prompt(app);
  if (!app.documents.editors.tab_to_close) return;
  const std::optional<std::size_t> index = index_of(app, *app.documents.editors.tab_to_close);
  if (!index) {
    app.documents.editors.tab_to_close.reset();
    return;
  }
  if (!begin_question(kPopup)) return;
  const std::string question = "Save the changes to " + path_display(app.documents.open_tabs[*index].path) + "?";
  label(question.c_str());
  ImGui::Spacing();
  const Answer answer = save_discard_or_cancel();
  // A save that fails keeps the tab and says why in the status line.
  const bool close = answer == Answer::discard || (answer == Answer::save && save_tab(app, *index));
  if (close) close_tab(app.documents.open_tabs, app.documents.active_tab, *index);
  if (answer != Answer::none) {
    app.documents.editors.tab_to_close.reset();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace oak::ui

namespace oak {

namespace {
bool any_unsaved(const std::vector<Tab>& tabs) {
  return std::any_of(tabs.begin(), tabs.end(), [](const Tab& tab) { return tab.dirty(); });
}
}  // namespace

std::string MyApp::window_title(std::string_view app_name) const {
  return any_unsaved(documents.open_tabs) ? "● " + std::string(app_name) : std::string(app_name);
}

bool MyApp::may_close_window() {
  if (documents.editors.window_close.confirmed) return true;
  if (!any_unsaved(documents.open_tabs)) return true;
  documents.editors.window_close.asked = true;
  return false;
}

}  // namespace oak

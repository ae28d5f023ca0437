/*
 * Asks the questions that stand between the user and a closed tab, a closed window or a risky
 * save. A question waits as state in documents.editors, is drawn as long as that state is set, and
 * is cleared once answered. A tab in question is remembered by id and looked up again on each
 * draw, because indexes shift when tabs close. The answers act through save_tab and close_tab.
 */
#include "editor/ui/close_prompt.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "editor/save.hpp"
#include "editor/tabs.hpp"
#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

constexpr char kPopup[] = "Unsaved Changes";

// Linear search by id. An empty result means the tab was closed while its question waited, and the
// callers then drop the question.
std::optional<std::size_t> index_of(const editor::Documents& documents, std::uint64_t id) {
  for (std::size_t i = 0; i < documents.open_tabs.size(); ++i)
    if (documents.open_tabs[i].id == id) return i;
  return std::nullopt;
}

// Draws the button as well as testing it, so it has to run inside the open popup on each draw.
bool cancelled() {
  return ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

enum class Answer { none, save, discard, cancel };

// Draws the answers on one row and returns the one given this frame, or none while the user has
// not chosen. Later tests override earlier ones, so Enter and Escape in the same frame cancel.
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

// For a dirty tab this only records the id, replacing a request still waiting, and
// draw_close_prompt does the asking. A clean tab is erased here, so indexes the caller holds may
// be stale on return.
void request_tab_close(editor::Documents& documents, std::size_t index) {
  if (index >= documents.open_tabs.size()) return;
  if (!documents.open_tabs[index].dirty()) {
    close_tab(documents.open_tabs, documents.active_tab, index);
    return;
  }
  documents.editors.tab_to_close = documents.open_tabs[index].id;
}

namespace {

// The toolkit does not show the part from ## on but counts it in the ID, so this popup shares its
// visible title with kPopup and still has its own identity.
constexpr char kWindowPopup[] = "Unsaved Changes##window";

// The question before the window closes: every tab with unsaved edits.
void draw_window_close_prompt(editor::Documents& documents, const editor::SaveServices& save) {
  auto& asked = documents.editors.window_close;
  if (!begin_question(kWindowPopup)) return;
  label("These files have unsaved changes:");
  for (const Tab& tab : documents.open_tabs)
    if (tab.dirty()) label(("  " + path_display(tab.path)).c_str());
  ImGui::Spacing();
  const Answer answer = save_discard_or_cancel();
  if (answer == Answer::save) {
    bool all_saved = true;
    // save_tab stands to the left of && so that one failed save does not keep the later dirty tabs
    // from being tried.
    for (std::size_t i = 0; i < documents.open_tabs.size(); ++i)
      if (documents.open_tabs[i].dirty()) all_saved = editor::save_tab(documents, i, save) && all_saved;
    // A file that could not be saved keeps the window open; the status says why.
    asked.confirmed = all_saved;
  }
  if (answer == Answer::discard) asked.confirmed = true;
  if (answer != Answer::none) {
    // Cancel leaves `confirmed` as it was and only withdraws the question.
    asked.asked = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

constexpr char kConflictPopup[] = "File Changed on Disk";

// Save found the file changed by another program: overwrite it or not.
void draw_save_conflict_prompt(editor::Documents& documents, const editor::SaveServices& save) {
  // Dereferenced without a test: the caller has checked that save_conflict is set.
  const std::optional<std::size_t> index = index_of(documents, *documents.editors.save_conflict);
  if (!index) {
    documents.editors.save_conflict.reset();
    return;
  }
  if (!begin_question(kConflictPopup)) return;
  const std::string what = "⚠️ " + path_display(documents.open_tabs[*index].path) +
                           " changed on disk since it was opened or saved.";
  label(what.c_str());
  label("Overwrite it with the text of the tab?");
  ImGui::Spacing();
  bool done = false;
  if (ImGui::Button("Overwrite")) {
    editor::save_tab(documents, *index, save, editor::SaveMode::overwrite);
    done = true;
  }
  ImGui::SameLine();
  if (cancelled()) {
    save.status.set("Not saved: " + path_display(documents.open_tabs[*index].path) + " changed on disk");
    done = true;
  }
  if (done) {
    documents.editors.save_conflict.reset();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

using SaveQuestion = editor::EditorSessions::SaveQuestion;

// The other questions before a save, shaped like the one above.
void draw_save_question(editor::Documents& documents, const editor::SaveServices& save) {
  const SaveQuestion asked = *documents.editors.save_question;
  const bool about_output = asked.kind == SaveQuestion::Kind::output_exists;
  // output_exists concerns output.txt and no tab, so the index stays empty; further down an empty
  // index therefore means this kind.
  const std::optional<std::size_t> index = about_output ? std::nullopt : index_of(documents, asked.tab_id);
  if (!about_output && !index) {
    documents.editors.save_question.reset();
    return;
  }
  std::string question, yes = "Save anyway", name;
  // The title and mode set here stand for output_exists, whose case changes only the question and
  // the button. The mode goes unused there, as that answer calls replace_output instead of
  // save_tab.
  const char* title = "Replace output.txt";
  editor::SaveMode confirmed = editor::SaveMode::overwrite;
  if (index) name = path_display(documents.open_tabs[*index].path);
  switch (asked.kind) {
    case SaveQuestion::Kind::link_outside:
      question = name + " is a link to a file outside the project. Save anyway?";
      confirmed = editor::SaveMode::link_confirmed;
      title = "Link Outside the Project";
      break;
    case SaveQuestion::Kind::read_only:
      question = name + " is read-only (mode " + asked.detail + "). Save anyway?";
      confirmed = editor::SaveMode::read_only_confirmed;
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
    documents.editors.save_question.reset();
    if (index) {
      editor::save_tab(documents, *index, save, confirmed);
    } else {
      // An empty callback is skipped, and the question still ends.
      if (save.replace_output) save.replace_output();
    }
    done = true;
  }
  ImGui::SameLine();
  if (cancelled()) {
    save.status.set(index ? "Not saved: " + name : std::string("Not saved: output.txt exists"));
    documents.editors.save_question.reset();
    done = true;
  }
  if (done) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

// Several questions can wait at once, so each state is tested on its own. The tab question has to
// stay last, as its early returns would skip anything placed after it.
void draw_close_prompt(editor::Documents& documents, const editor::SaveServices& save) {
  if (documents.editors.save_question) draw_save_question(documents, save);
  if (documents.editors.save_conflict) draw_save_conflict_prompt(documents, save);
  if (documents.editors.window_close.asked) draw_window_close_prompt(documents, save);
  if (!documents.editors.tab_to_close) return;
  const std::optional<std::size_t> index = index_of(documents, *documents.editors.tab_to_close);
  if (!index) {
    documents.editors.tab_to_close.reset();
    return;
  }
  if (!begin_question(kPopup)) return;
  const std::string question = "Save the changes to " + path_display(documents.open_tabs[*index].path) + "?";
  label(question.c_str());
  ImGui::Spacing();
  const Answer answer = save_discard_or_cancel();
  // A save that fails keeps the tab and says why in the status line.
  const bool close = answer == Answer::discard || (answer == Answer::save && editor::save_tab(documents, *index, save));
  // Discarding needs no step of its own: the unsaved text goes with the erased tab.
  if (close) close_tab(documents.open_tabs, documents.active_tab, *index);
  if (answer != Answer::none) {
    // A failed save ends the question as well, so closing the tab has to be requested anew.
    documents.editors.tab_to_close.reset();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace oak::ui

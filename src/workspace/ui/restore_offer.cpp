/*
 * While hot_exit.left holds runs, asks what to do with their backups and acts on the answer in the
 * same frame. One walk over the runs lists and counts the files; restoring walks them again to put
 * each backup into a tab. Any answer empties the list, which ends the asking.
 */
#include "workspace/ui/restore_offer.hpp"

#include <imgui.h>

#include <string>

#include "ui/panels.hpp"
#include "util/text.hpp"
#include "workspace/open_file.hpp"

namespace oak::ui {

namespace {
constexpr char kPopup[] = "♻️ Restore unsaved edits##offer";
}

void draw_restore_offer(workspace::HotExit& hot_exit, editor::Documents& documents, std::uint64_t max_open_bytes,
                        const SharedCell<std::string>& status) {
  auto& left = hot_exit.left;
  if (left.empty()) return;
  if (!begin_question(kPopup)) return;
  label("OAKBENCH did not close cleanly last time. These files had unsaved edits:");
  std::size_t count = 0;
  for (const auto& run : left)
    for (const auto& backup : run.backups()) {
      label(("  " + path_display(backup.file)).c_str());
      ++count;
    }
  ImGui::Spacing();
  bool done = false;
  if (ImGui::Button("♻️ Restore unsaved edits")) {
    for (auto& run : left) {
      for (const auto& backup : run.backups())
        workspace::restore_in_tabs(documents.open_tabs, documents.active_tab, backup.file, backup.text,
                                   max_open_bytes);
      // Comes after the loop over this run's backups, which still reads their file and text.
      run.discard();
    }
    status.set("♻️ Restored unsaved edits of " + std::to_string(count) + (count == 1 ? " file" : " files"));
    done = true;
  }
  ImGui::SameLine();
  if (ImGui::Button("Discard")) {
    for (auto& run : left) run.discard();
    done = true;
  }
  // Escape: decide at the next start; the backups stay where they are.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) done = true;
  if (done) {
    // The next call then returns at the empty check; Escape gets here without any discard().
    left.clear();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace oak::ui

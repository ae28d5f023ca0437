// The "File Operation" window: a name for the pending new file, new folder
// or rename, carried out on "OK".
#include "workspace/ui/file_op_dialog.hpp"

#include <imgui.h>

#include <system_error>

#include "ui/panels.hpp"
#include "util/text.hpp"
#include "workspace/file_ops.hpp"

namespace oak::workspace {

namespace {

// Only what the user typed is worth a word: a taken name (nothing was
// replaced) or one that is not a single name (nothing was done).
void report(const SharedCell<std::string>& status, const FileOpState& op, const Error& error) {
  if (error.code == std::errc::invalid_argument) {
    status.set("❌ " + error.message);
    return;
  }
  if (error.code != std::errc::file_exists) return;
  const char* what = *op.op == FileOpKind::Rename ? "❌ Not renamed: " : "❌ Not created: ";
  status.set(what + error.message);
}

}  // namespace

void handle_file_ops(const SharedCell<FileOpState>& file_op, TreeCache& tree_cache,
                     const SharedCell<std::string>& status) {
  // A copy: no lock is held while the dialog draws or touches the disk.
  FileOpState state = file_op.get();
  if (!state.pending()) return;
  // The toolkit's default place would cover the tree, which stays usable
  // while the dialog is open.
  const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::Begin("File Operation", nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  ui::label(("Target: " + path_display(*state.target)).c_str());
  ImGui::SetNextItemWidth(320.0f);
  ui::text_field("##name", state.input);
  const bool ok = ImGui::Button("OK");
  ImGui::SameLine();
  const bool cancel = ImGui::Button("Cancel");
  ImGui::End();

  if (ok) {
    const auto made = apply_file_op(state);
    if (!made) {
      report(status, state, made.error());
    } else if (made->has_value()) {
      tree_cache.invalidate(**made);
    }
  }
  // The typed text is kept for the next frame, unless the menus started
  // another operation meanwhile.
  file_op.with([&](FileOpState& current) {
    if (current.target != state.target || current.op != state.op) return;
    current = ok || cancel ? FileOpState{} : std::move(state);
  });
}

}  // namespace oak::workspace

// The "File Operation" window: a name for the pending new file, new folder
// or rename, carried out on "OK".
#include <imgui.h>

#include <string>
#include <system_error>

#include "app/my_app.hpp"
#include "app/ui/panels.hpp"
#include "util/text.hpp"
#include "workspace/file_ops.hpp"

namespace oak {

namespace {

// Only what the user typed is worth a word: a taken name (nothing was
// replaced) or one that is not a single name (nothing was done).
void report(MyApp& app, const FileOpState& op, const Error& error) {
  if (error.code == std::errc::invalid_argument) {
    app.status.set("❌ " + error.message);
    return;
  }
  if (error.code != std::errc::file_exists) return;
  const char* what = *op.op == "rename" ? "❌ Not renamed: " : "❌ Not created: ";
  app.status.set(what + error.message);
}

}  // namespace

void MyApp::handle_file_ops(const GuiContextHandle& /*ctx*/) {
  file_op.with([&](FileOpState& state) {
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
      const auto made = workspace::apply_file_op(state);
      if (!made) {
        report(*this, state, made.error());
      } else if (made->has_value()) {
        tree_cache.invalidate(**made);
      }
    }
    if (ok || cancel) state = FileOpState{};
  });
}

}  // namespace oak

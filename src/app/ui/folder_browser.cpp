#include "app/ui/folder_browser.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

constexpr const char* kTitle = "📂 Open Folder##browser";

std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::error_code dir_ec;
    if (it->is_directory(dir_ec)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<std::filesystem::path> draw_folder_browser(FolderBrowserState& browser) {
  if (!browser.open) return std::nullopt;
  if (!ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_Appearing);
  std::optional<std::filesystem::path> chosen;
  if (ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::PushTextWrapPos(0.0f);
    label(path_display(browser.folder).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Separator();
    ImGui::BeginChild("folders", ImVec2(0, -ImGui::GetFrameHeightWithSpacing()), true);
    if (browser.folder.has_parent_path() && browser.folder != browser.folder.root_path() &&
        ImGui::Selectable("📁 ..")) {
      browser.folder = browser.folder.parent_path();
    }
    for (const auto& sub : subfolders(browser.folder)) {
      const std::string label = "📁 " + path_display(sub.filename());
      if (ImGui::Selectable(label.c_str())) browser.folder = sub;
    }
    ImGui::EndChild();
    if (ImGui::Button("Open This Folder")) {
      chosen = browser.folder;
      browser.open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Escape cancels, as in any dialog.
    if (ImGui::Button("Cancel##browser") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
      browser.open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  return chosen;
}

}  // namespace oak::ui

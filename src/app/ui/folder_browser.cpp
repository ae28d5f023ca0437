/*
 * Draws a modal folder chooser from state that the caller keeps between frames, and returns a
 * folder only in the frame in which it is picked. Browsing just changes the folder held in that
 * state, and the list of subfolders is read again from disk on each frame. A typed path, a recent
 * folder and the open button all end in the same lambda, which sets the result, resets the text
 * field and its error, and closes the popup.
 */
#include "app/ui/folder_browser.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cstdlib>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

// OpenPopup, IsPopupOpen and BeginPopupModal must all get this same string, because the popup's id
// is hashed from it.
constexpr const char* kTitle = "📂 Open Folder##browser";

std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // With the error-code overloads a folder that cannot be read gives an empty list instead of an
  // exception, and an error midway keeps the entries found so far.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    // Kept apart from `ec`, which the loop condition tests, so an entry that cannot be examined is
    // skipped without ending the listing.
    std::error_code dir_ec;
    if (it->is_directory(dir_ec)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A typed path, with "~" for the home folder, made absolute against the
// folder the browser shows.
std::filesystem::path typed_folder(const FolderBrowserState& browser) {
  std::string text = browser.typed;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // With HOME=/home/u, "~/src" becomes "/home/u" + "/src". A name such as "~bob" is left alone and
  // counts as relative.
  if (text == "~" || text.starts_with("~/")) {
    if (const char* home = std::getenv("HOME")) text = std::string(home) + text.substr(1);
  }
  std::filesystem::path path(text);
  // With /a/b shown, "../c" becomes /a/b/../c and then /a/c. This works on the text alone, so
  // symbolic links are not resolved.
  if (path.is_relative()) path = browser.folder / path;
  return path.lexically_normal();
}

}  // namespace

std::optional<std::filesystem::path> draw_folder_browser(FolderBrowserState& browser,
                                                         const std::vector<std::filesystem::path>& recent) {
  if (!browser.open) return std::nullopt;
  if (!ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_Appearing);
  std::optional<std::filesystem::path> chosen;
  if (ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::PushTextWrapPos(0.0f);
    label(path_display(browser.folder).c_str());
    ImGui::PopTextWrapPos();
    const auto choose = [&](const std::filesystem::path& folder) {
      chosen = folder;
      browser.open = false;
      browser.typed.clear();
      browser.error.clear();
      ImGui::CloseCurrentPopup();
    };
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool entered = ImGui::InputTextWithHint("##typed_path", "Type a folder's path and press Enter", &browser.typed,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered && !browser.typed.empty()) {
      const std::filesystem::path folder = typed_folder(browser);
      std::error_code ec;
      if (std::filesystem::is_directory(folder, ec))
        choose(folder);
      else
        browser.error = "❌ Not a folder: " + path_display(folder);
      // The field keeps the keyboard, so the path can be put right.
      if (!chosen) ImGui::SetKeyboardFocusHere(-1);
    }
    if (!browser.error.empty()) {
      ImGui::PushTextWrapPos(0.0f);
      label(browser.error.c_str());
      ImGui::PopTextWrapPos();
    }
    if (!recent.empty()) {
      ImGui::TextDisabled("Recent folders");
      for (const auto& folder : recent) {
        const std::string text = "🕘 " + path_display(folder);
        want_glyphs(text, ImGui::GetFont());
        if (ImGui::Selectable(text.c_str())) choose(folder);
      }
    }
    ImGui::Separator();
    ImGui::BeginChild("folders", ImVec2(0, -ImGui::GetFrameHeightWithSpacing()), true);
    // The parent of "/" is "/" itself, so the comparison with the root path is what hides this
    // entry there.
    if (browser.folder.has_parent_path() && browser.folder != browser.folder.root_path() &&
        ImGui::Selectable("📁 ..")) {
      browser.folder = browser.folder.parent_path();
    }
    // The list is built once, before the loop, so changing the folder in the body does not disturb
    // the iteration; the new folder's contents appear in the next frame.
    for (const auto& sub : subfolders(browser.folder)) {
      const std::string label = "📁 " + path_display(sub.filename());
      if (ImGui::Selectable(label.c_str())) browser.folder = sub;
    }
    ImGui::EndChild();
    if (ImGui::Button("Open This Folder")) choose(browser.folder);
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

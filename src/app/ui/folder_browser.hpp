#pragma once

#include <filesystem>
#include <optional>

namespace oak {

// The in-window folder chooser, used where the platform has no picker.
struct FolderBrowserState {
  bool open = false;
  std::filesystem::path folder;
};

}  // namespace oak

namespace oak::ui {

// A folder chooser drawn in the window, for platforms without a native one.
// Draws the browser while it is open; returns the folder the user chose in
// this frame.
std::optional<std::filesystem::path> draw_folder_browser(FolderBrowserState& browser);

}  // namespace oak::ui

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oak {

// The in-window folder chooser, used where the platform has no picker.
struct FolderBrowserState {
  bool open = false;
  std::filesystem::path folder;
  // The path field: a folder typed (or pasted) rather than browsed to, and
  // why the last one typed could not be opened.
  std::string typed;
  std::string error;
};

}  // namespace oak

namespace oak::ui {

// A folder chooser drawn in the window, for platforms without a native one:
// the `recent` folders to open with one click, a path to type, and the
// folders to browse. Draws the browser while it is open; returns the folder
// the user chose in this frame.
std::optional<std::filesystem::path> draw_folder_browser(FolderBrowserState& browser,
                                                         const std::vector<std::filesystem::path>& recent = {});

}  // namespace oak::ui

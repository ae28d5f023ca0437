#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oak::build {

// What the folder a build runs in is chosen from.
struct BuildFolderChoice {
  // The file of the active tab, if a tab is shown.
  std::optional<std::filesystem::path> active_file;
  // The project a save (or a generation) last wrote its board files into.
  std::optional<std::filesystem::path> last_saved;
  std::vector<std::filesystem::path> open_folders;
  // When nothing above names one: the folder given at start-up, else the
  // working directory.
  std::filesystem::path fallback;
};

// The project of the active tab (the folder of the nearest Cargo.toml above
// its file), else the last one saved into, else the first open folder,
// else the fallback.
std::filesystem::path choose_build_folder(const BuildFolderChoice& choice);

// How the Run menu names the folder: its last component ("blink"), or the
// whole path where it has none; the working directory's own name for the
// empty path.
std::string build_folder_name(const std::filesystem::path& folder);

}  // namespace oak::build

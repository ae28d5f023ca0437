/*
 * Falls through ever weaker hints to pick a build's folder, and shortens a folder's path to a name
 * for display.
 */
#include "build/build_folder.hpp"

#include <system_error>

#include "build/manifest_search.hpp"
#include "util/text.hpp"

namespace oak::build {

namespace fs = std::filesystem;

fs::path choose_build_folder(const BuildFolderChoice& choice) {
  // An active file with no manifest above it does not end the choice; the next hints are still
  // tried.
  if (choice.active_file)
    if (auto project = find_manifest_folder(*choice.active_file)) return *project;
  if (choice.last_saved) return *choice.last_saved;
  if (!choice.open_folders.empty()) return choice.open_folders.front();
  return choice.fallback;
}

std::string build_folder_name(const fs::path& folder) {
  fs::path named = folder;
  if (named.empty()) {
    // With an error code this call does not throw; on failure the path stays empty and the loop
    // below ends at once.
    std::error_code ec;
    named = fs::current_path(ec);
  }
  // "a/b/" is named b; "/" and ".." have no name of their own.
  while (named.has_relative_path() && !named.has_filename()) named = named.parent_path();
  const fs::path last = named.filename();
  if (last.empty() || last == "." || last == "..") return path_display(named);
  return path_display(last);
}

}  // namespace oak::build

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "util/result.hpp"

namespace oak::platform {

// Where the user's trash lives. Read from the process environment by
// from_process(); tests build their own.
struct TrashEnvironment {
  std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME, used on Linux
  std::optional<std::string> home;           // $HOME

  static TrashEnvironment from_process();
};

// Moves `entry` (a file, a link or a whole folder) into the user's trash so
// that it can be restored, and returns where it went. When no trash can take
// it (another file system without a usable trash, no home, a failed move),
// nothing is deleted and the error says why.
Result<std::filesystem::path> move_to_trash(const std::filesystem::path& entry,
                                            const TrashEnvironment& env);

// rename(2) that never replaces an entry already at `to` (the error is
// std::errc::file_exists when it is taken). Atomic where the system allows.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace oak::platform

#pragma once

#include <filesystem>

#include "settings/settings.hpp"

namespace oak {

// Where OAKBENCH keeps what it needs between runs (the local history, ...):
// $XDG_STATE_HOME/oakbench when that is set to an absolute path, else
// <home>/.local/state/oakbench; on macOS the folder that holds the settings
// file, <home>/Library/Application Support/OAKBENCH. Nothing is created.
std::filesystem::path state_directory(const Environment& env);

}  // namespace oak

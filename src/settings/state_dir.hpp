#pragma once

#include <filesystem>

#include "settings/settings.hpp"

namespace oak {

// Where OAKBENCH keeps what it needs between runs (the local history, ...):
// $XDG_STATE_HOME/oakbench when that is set to an absolute path, else
// <home>/.local/state/oakbench; on macOS the folder that holds the settings
// file, <home>/Library/Application Support/OAKBENCH. Nothing is created.
std::filesystem::path state_directory(const Environment& env);

// Where OAKBENCH keeps what it can always make again (the fonts prepared for
// drawing): $XDG_CACHE_HOME/oakbench when that is an absolute path, else
// <home>/.cache/oakbench; on macOS <home>/Library/Caches/oakbench. Nothing
// is created.
std::filesystem::path cache_directory(const Environment& env);

}  // namespace oak

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak {

// Where generated code goes: src/main.rs of the first open folder, or of
// "Rust_Project" under the working directory when no folder is open.
std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders);

// Creates the target's folder with any missing parents, then replaces the
// file with `code`. The error is the system's own text.
Status write_code_file(const std::filesystem::path& target, std::string_view code);

}  // namespace oak

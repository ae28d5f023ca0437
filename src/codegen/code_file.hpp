#pragma once

#include <filesystem>
#include <vector>

namespace oak {

// Where generated code goes: src/main.rs of the first open folder, or of
// "Rust_Project" under the working directory when no folder is open.
std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders);

}  // namespace oak

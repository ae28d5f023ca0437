#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oak {

// Where generated code goes: src/main.rs of the first open folder, or of
// "Rust_Project" under the working directory when no folder is open.
std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders);

// Why the target must be neither read nor written, if it must not: a link
// (at src/main.rs or src/) that leads out of the project, where a cloned
// project could point it at a key, or something other than a regular file.
// "src/main.rs links outside the project (to /home/u/.ssh/id_ed25519)".
std::optional<std::string> code_target_refusal(const std::filesystem::path& target);

}  // namespace oak

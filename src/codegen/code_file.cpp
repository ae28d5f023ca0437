/*
 * Composes the path that generated code is written to, without checking or creating anything on
 * disk.
 */
#include "codegen/code_file.hpp"

namespace oak {

std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders) {
  const std::filesystem::path folder = open_folders.empty() ? std::filesystem::path("Rust_Project")
                                                            : open_folders.front();
  return folder / "src" / "main.rs";
}

}  // namespace oak

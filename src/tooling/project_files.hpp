#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/log_cell.hpp"

namespace oak {

// Dependency lines for a generated program, chosen by plain substring tests
// on its source.
std::string dependency_lines(std::string_view source);

// The manifest written next to a newly saved program: the board's "blink"
// manifest when the prompt asks for blinking, else the generated-project
// header with the dependencies the source seems to use. The HAL path goes in
// as a TOML string, escaped where it must be.
std::string choose_manifest(std::string_view prompt, std::string_view source,
                            const std::filesystem::path& hal_path);

namespace tooling {

// What saving a program's main source changed that the window shows.
struct ProjectFilesWritten {
  // The project's folder, where the next build runs; none when the saved
  // file is not the main source of a project.
  std::optional<std::filesystem::path> root;
  // The manifest this save created. Only such a one may replace the text of
  // a tab that shows it: an existing one was not touched, and its tab may
  // hold unsaved edits.
  std::optional<std::filesystem::path> new_manifest;
};

// Writes `saved_text` to `source_path` and, for a project's src/main.rs,
// the board's support files and (when there is none) a manifest chosen by
// choose_manifest(prompt, ...). Links in the way are left alone and named in
// `output`. Other failures are silent: the save is what the user asked for.
ProjectFilesWritten regenerate_project_files(const std::string& saved_text, const std::filesystem::path& source_path,
                                             std::string_view prompt, const std::filesystem::path& hal_path,
                                             const LogCell& output);

}  // namespace tooling

}  // namespace oak

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether `bytes` are what OAKBENCH writes, or once wrote, as the support
// file `target` (a path below the project, such as ".cargo/config.toml"):
// only such a file may be replaced, every other one is the user's.
bool is_board_template(std::string_view target, std::string_view bytes);

// What saving a program's main source changed that the window shows.
struct ProjectFilesWritten {
  // The project's folder, where the next build runs; none when the saved
  // file is not the main source of a project.
  std::optional<std::filesystem::path> root;
  // The manifest this save created. Only such a one may replace the text of
  // a tab that shows it: an existing one was not touched, and its tab may
  // hold unsaved edits.
  std::optional<std::filesystem::path> new_manifest;
  // Files below the root this call created or brought up to date, and
  // those it left alone (the user's own text, or links), in writing order.
  std::vector<std::string> written;
  std::vector<std::string> left_alone;
};

// A status line for `done` ("Saved src/main.rs") that says plainly what
// became of the project files: "✅ Saved src/main.rs and wrote 9 of the
// board's files", or "⚠️ … and left README.md alone (see the output log)".
std::string with_project_files(std::string_view done, const ProjectFilesWritten& files);

// The status after `saved` was saved with the project files around it.
std::string saved_status(const std::filesystem::path& saved, const ProjectFilesWritten& files);

// The board's files around a program in `root` (its src/main.rs holds
// `source`): a manifest chosen by choose_manifest(prompt, ...) when there is
// none, and each support file where it is missing or holds a text
// OAKBENCH wrote. Files left alone are named in `output` (and on standard
// output). Write failures are silent.
ProjectFilesWritten write_project_files(const std::filesystem::path& root, std::string_view source,
                                        std::string_view prompt, const std::filesystem::path& hal_path,
                                        const LogCell& output);

// Writes `saved_text` to `source_path` and, for a project's src/main.rs,
// write_project_files around it. Failures are silent: the save is what the
// user asked for.
ProjectFilesWritten regenerate_project_files(const std::string& saved_text, const std::filesystem::path& source_path,
                                             std::string_view prompt, const std::filesystem::path& hal_path,
                                             const LogCell& output);

}  // namespace tooling

}  // namespace oak

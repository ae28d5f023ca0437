#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "build/diagnostics.hpp"
#include "build/setup_errors.hpp"

namespace oak::build {

// What a finished build leaves for the Problems view: its diagnostics, the
// folder cargo ran in, and the files they name as they were when it ended,
// so that their places can follow later edits.
struct BuildResult {
  std::filesystem::path folder;
  DiagnosticReport report;
  // By the file's resolved path (see resolve()).
  std::map<std::filesystem::path, std::string> built_texts;
  // Set when the build failed for a reason the program cannot fix; the
  // model is not asked then.
  std::optional<SetupError> setup_error;
  // cargo ended with success (the program it linked is up to date).
  bool succeeded = false;

  // Where a diagnostic's file is: cargo prints paths relative to the folder
  // it ran in. The path is made absolute and normal, so that it can be
  // compared with a tab's path made the same way.
  std::filesystem::path resolve(const std::string& file) const;
};

// Reads the diagnostics of `log` (what cargo and rustc wrote, as the log
// shows it; a failed link as its own problems) and the files they name,
// each up to `max_bytes`.
BuildResult read_build_result(std::string_view log, const std::filesystem::path& folder, std::uint64_t max_bytes);

// `path` made absolute and normal without resolving links, as resolve() does.
std::filesystem::path comparable_path(const std::filesystem::path& path);

}  // namespace oak::build

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings.hpp"

namespace oak {

class MyApp;

// Open the window, with the folder given on the command line if any.
struct OpenWindow {
  std::optional<std::filesystem::path> folder;
};

// Print `text` (to standard error when `to_stderr`) and exit with `status`.
struct PrintAndExit {
  std::string text;
  int status = 0;
  bool to_stderr = false;
};

using CommandLineAction = std::variant<OpenWindow, PrintAndExit>;

// Exit status for a command line that cannot be understood.
inline constexpr int kUsageErrorStatus = 2;

// What main should do for `args` (argv as text, program name first).
// The first argument that is not an option is the folder, unchecked; further
// ones are ignored. Options: -h/--help, --version, --print-settings; "--"
// ends the options, so a folder whose name begins with "-" can follow it.
// `settings` feed the help text (file location) and --print-settings.
CommandLineAction parse_command_line(const std::vector<std::string>& args, const LoadedSettings& settings);

// Makes `folder` the build folder and lists it as a project folder.
void apply_command_line_folder(MyApp& app, const std::filesystem::path& folder);

}  // namespace oak

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak::tooling {

// One attempt at running a board script: whether it could be started, and
// the text that replaces the output log.
struct BoardScriptRun {
  bool started = false;
  std::string log;
};

// `path` as the user knows it: under the home folder as "~/…".
std::string home_path_display(const std::filesystem::path& path);

// Why the script at `path`, named by the setting `setting`, cannot be run
// ("❌ The start script ~/Desktop/riscv.sh does not exist (setting
// start_script_path)"), or none when it is an executable file. `role` is
// "start" or "stop".
std::optional<std::string> script_problem(const std::filesystem::path& path, std::string_view role,
                                          std::string_view setting);

// "🚀 Start" while the board is not running, "⛔ Stop" while it is.
std::string_view board_button_label(bool board_running);

// Opens the start script in a new terminal window; `env` is added to the
// environment the terminal is started with (the program to flash, say).
// A script that is missing or not executable is reported without starting
// anything.
BoardScriptRun start_board_script(const std::filesystem::path& start_script,
                                  std::chrono::milliseconds settle = std::chrono::seconds(1),
                                  const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs the stop script itself (no shell) and waits for it.
BoardScriptRun stop_board_script(const std::filesystem::path& stop_script);

// A click on the button: runs the script the state calls for, replaces the
// output log, and moves the state on only if the script could be started.
void click_board_button(bool& board_running, const LogCell& output, const Settings& settings,
                        std::chrono::milliseconds settle = std::chrono::seconds(1));

}  // namespace oak::tooling

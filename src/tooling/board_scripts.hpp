#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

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

// "🚀 Start" while the board is not running, "⛔ Stop" while it is.
std::string_view board_button_label(bool board_running);

// Opens the start script in a new terminal window.
BoardScriptRun start_board_script(const std::filesystem::path& start_script,
                                  std::chrono::milliseconds settle = std::chrono::seconds(1));

// Runs the stop script itself (no shell) and waits for it.
BoardScriptRun stop_board_script(const std::filesystem::path& stop_script);

// A click on the button: runs the script the state calls for, replaces the
// output log, and moves the state on only if the script could be started.
void click_board_button(bool& board_running, const LogCell& output, const Settings& settings,
                        std::chrono::milliseconds settle = std::chrono::seconds(1));

}  // namespace oak::tooling

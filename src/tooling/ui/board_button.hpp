#pragma once

#include "settings/settings.hpp"
#include "util/log_cell.hpp"

namespace oak {

// The menu bar's Start/Stop button for the board scripts; runs the script on
// the frame it is clicked.
void toggle_board_scripts(bool& board_running, const LogCell& output, const Settings& settings);

}  // namespace oak

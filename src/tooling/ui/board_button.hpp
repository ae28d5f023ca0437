#pragma once

#include <functional>

#include "settings/settings.hpp"
#include "util/log_cell.hpp"

namespace oak {

// The menu bar's Start/Stop button for the board scripts; runs the script on
// the frame it is clicked. `before_start` runs before the start script is
// launched (to free the serial port for the flashing tool), `after` once
// the click is handled, with the state it left.
void toggle_board_scripts(bool& board_running, const LogCell& output, const Settings& settings,
                          const std::function<void()>& before_start = {},
                          const std::function<void(bool board_running)>& after = {});

}  // namespace oak

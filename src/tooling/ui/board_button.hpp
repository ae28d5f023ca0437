#pragma once

namespace oak {

class MyApp;

// The menu bar's Start/Stop button for the board scripts; runs the script on
// the frame it is clicked.
void toggle_board_scripts(MyApp& app);

}  // namespace oak

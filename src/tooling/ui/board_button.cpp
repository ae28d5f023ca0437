/*
 * Draws a button whose label follows the running state and, on the frame it is clicked, handles
 * the click between two optional caller hooks.
 */
#include "tooling/ui/board_button.hpp"

#include <imgui.h>

#include <string>

#include "tooling/board_scripts.hpp"

namespace oak {

void toggle_board_scripts(bool& board_running, const LogCell& output, const Settings& settings,
                          const std::function<void()>& before_start,
                          const std::function<void(bool board_running)>& after) {
  const std::string label(tooling::board_button_label(board_running));
  if (!ImGui::Button(label.c_str())) return;
  // An empty std::function throws when called, so both hooks are tested first.
  if (!board_running && before_start) before_start();
  tooling::click_board_button(board_running, output, settings);
  if (after) after(board_running);
}

}  // namespace oak

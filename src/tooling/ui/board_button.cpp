/*
 * Draws the button labelled from the running flag and lets a click update that same flag.
 */
#include "tooling/ui/board_button.hpp"

#include <imgui.h>

#include <string>

#include "app/my_app.hpp"
#include "tooling/board_scripts.hpp"

namespace oak {

void toggle_board_scripts(MyApp& app) {
  const std::string label(tooling::board_button_label(app.board_running));
  if (ImGui::Button(label.c_str())) tooling::click_board_button(app.board_running, app.output, app.settings);
}

}  // namespace oak

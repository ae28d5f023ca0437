#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/menu_actions.hpp"
#include "app/start_up.hpp"
#include "platform/window/glfw_window.hpp"

int main(int argc, char** argv) {
  oak::StartUp run = oak::start_up({argv, argv + argc}, oak::process_environment(), stderr);
  if (const auto* exit = std::get_if<oak::PrintAndExit>(&run)) {
    std::fputs(exit->text.c_str(), exit->to_stderr ? stderr : stdout);
    return exit->status;
  }
  oak::MyApp& app = *std::get<std::unique_ptr<oak::MyApp>>(run);
  // The first screen tells what this machine lacks; the tools answer while
  // the window comes up.
  oak::check_setup(app, false);
  if (const oak::Status shown = oak::run_native_window("OAKBENCH", app, std::make_shared<oak::GuiContext>()); !shown) {
    std::fprintf(stderr, "Error: %s\n", shown.error().message.c_str());
    return 1;
  }
  return 0;
}

#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/command_line.hpp"
#include "app/my_app.hpp"
#include "platform/window/glfw_window.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
  using namespace oak;
  const std::vector<std::string> args(argv, argv + argc);
  LoadedSettings loaded = load_settings(process_environment());

  const CommandLineAction action = parse_command_line(args, loaded);
  if (const auto* exit = std::get_if<PrintAndExit>(&action)) {
    std::fputs(exit->text.c_str(), exit->to_stderr ? stderr : stdout);
    return exit->status;
  }

  std::string problems;
  for (const SettingsProblem& problem : loaded.problems) {
    const std::string line = describe(problem);
    std::fprintf(stderr, "%s\n", line.c_str());
    problems += problems.empty() ? "❌ " + line : "; " + line;
  }

  MyApp app(std::move(loaded.settings));
  if (const auto& folder = std::get<OpenWindow>(action).folder) apply_command_line_folder(app, *folder);
  if (!problems.empty()) app.status.set(problems);

  const Status result = run_native_window("OAKBENCH", app, std::make_shared<GuiContext>());
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}

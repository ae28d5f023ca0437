#include "app/start_up.hpp"

#include <utility>

#include "app/window_memory.hpp"
#include "platform/process.hpp"

namespace oak {

StartUp start_up(const std::vector<std::string>& args, const Environment& environment, std::FILE* diagnostics) {
  LoadedSettings loaded = load_settings(environment);
  // The key lives in memory from here on: the programs OAKBENCH starts run
  // code that the model wrote, and must never see it.
  withhold_from_children(std::string(kApiKeyVariable));
  CommandLineAction action = parse_command_line(args, loaded);
  if (auto* exit = std::get_if<PrintAndExit>(&action)) return std::move(*exit);

  std::string problems;
  for (const SettingsProblem& problem : loaded.problems) {
    const std::string line = describe(problem);
    std::fprintf(diagnostics, "%s\n", line.c_str());
    problems += problems.empty() ? "❌ " + line : "; " + line;
  }

  auto app = std::make_unique<MyApp>(loaded.settings);
  app->settings_state.store = SettingsStore(environment, std::move(loaded));
  const auto& folder = std::get<OpenWindow>(action).folder;
  if (folder) apply_command_line_folder(*app, *folder);
  restore_window_state(*app, folder);
  if (!problems.empty()) app->status.set(problems);
  app->hot_exit.look_for_left_backups();
  return app;
}

}  // namespace oak

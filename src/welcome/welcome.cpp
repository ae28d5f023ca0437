/*
 * Runs the setup check as a background job and puts its report into the welcome state. The job
 * works on its own copies of the inputs and settings. The landing function refers to the state
 * itself, so the state must outlive it.
 */
#include "welcome/welcome.hpp"

#include <cstdlib>
#include <utility>

namespace oak::welcome {

CheckInputs inputs_from(const Settings& settings) {
  CheckInputs inputs;
  // An unset PATH gives a null pointer; the search path then stays empty.
  if (const char* path = std::getenv("PATH")) inputs.path = path;
  inputs.hal_path = settings.hal_path;
#ifdef __APPLE__
  inputs.macos = true;
#endif
  return inputs;
}

void start_setup_check(WelcomeState& state, JobRunner& jobs, const Settings& settings, CheckInputs inputs,
                       std::filesystem::path settings_file, std::function<void(const SetupReport&)> then) {
  if (state.check) state.check->stop();
  const std::uint64_t run = ++state.runs;
  auto land = [&state, run, then = std::move(then)](const SetupReport& report) {
    if (state.runs != run) return;
    state.report = report;
    if (then) then(report);
  };
  state.check = jobs.start<SetupReport>(
      [inputs = std::move(inputs), settings, settings_file = std::move(settings_file)](std::stop_token stop) {
        SetupReport report;
        report.server = unchecked_server(settings);
        report.tools = check_tool_chain(inputs, stop);
        // A stopped job skips the server, whose line then stays the unchecked one.
        if (!stop.stop_requested()) report.server = check_model_server(settings, settings_file, stop);
        return report;
      },
      std::move(land), {},
      [settings] {
        SetupReport report;
        report.server = unchecked_server(settings);
        report.tools.push_back({"setup check", false, "no thread could be started for it", {}});
        return report;
      });
}

}  // namespace oak::welcome

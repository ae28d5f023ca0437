#include "platform/terminal_launcher.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace oak {

Result<ProcessOutput> open_in_terminal(const std::filesystem::path& script, std::chrono::milliseconds settle,
                                       const EnvList& script_env) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(script, ec);
  if (ec) absolute = script;
  std::optional<std::string> terminal_env;
  if (const char* value = std::getenv("TERMINAL"); value && *value) terminal_env = value;

  const std::string not_found = system_error_text(ENOENT);
  std::optional<Error> first_other_failure;
  std::string tried;
  const auto commands = terminal_commands(absolute, terminal_env, script_env);
  for (const auto& command : commands) {
    ProcessSpec spec;
    spec.program = command.program;
    spec.args = command.args;
    spec.extra_env = script_env;
    if (command.may_stay_running) spec.leave_running_after = settle;
    auto run = run_process(spec);
    if (run) return run;
    if (run.error().message != not_found && !first_other_failure) first_other_failure = run.error();
    tried += (tried.empty() ? "" : ", ") + command.program;
  }
  if (first_other_failure) return *first_other_failure;
  if (commands.size() <= 1) return Error{not_found};
  return Error{not_found + " (no terminal program found: " + tried + ")"};
}

}  // namespace oak

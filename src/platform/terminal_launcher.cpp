/*
 * Opens a script or a program in a new terminal window by trying this platform's launchers in
 * order. Both entry points get a command list, passing along the user's TERMINAL value if it is
 * set and not empty, and give it to launch_first, which returns the first successful run or one
 * error for the whole list.
 */
#include "platform/terminal_launcher.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace oak {

namespace {

// The first launcher that can be started; the others are tried in turn.
Result<ProcessOutput> launch_first(const std::vector<TerminalCommand>& commands, std::chrono::milliseconds settle,
                                   const EnvList& env) {
  const std::string not_found = system_error_text(ENOENT);
  std::optional<Error> first_other_failure;
  std::string tried;
  for (const auto& command : commands) {
    ProcessSpec spec;
    spec.program = command.program;
    spec.args = command.args;
    spec.extra_env = env;
    if (command.may_stay_running) spec.leave_running_after = settle;
    auto run = run_process(spec);
    if (run) return run;
    // A missing program is expected and skipped quietly; the first failure of another kind is
    // kept, since it says more than "not found" does.
    if (run.error().message != not_found && !first_other_failure) first_other_failure = run.error();
    tried += (tried.empty() ? "" : ", ") + command.program;
  }
  if (first_other_failure) return *first_other_failure;
  // With a list of one the plain text is enough; longer lists name what was tried.
  if (commands.size() <= 1) return Error{not_found};
  return Error{not_found + " (no terminal program found: " + tried + ")"};
}

std::optional<std::string> terminal_variable() {
  if (const char* value = std::getenv("TERMINAL"); value && *value) return std::string(value);
  return std::nullopt;
}

}  // namespace

Result<ProcessOutput> open_in_terminal(const std::filesystem::path& script, std::chrono::milliseconds settle,
                                       const EnvList& script_env) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(script, ec);
  if (ec) absolute = script;
  return launch_first(terminal_commands(absolute, terminal_variable(), script_env), settle, script_env);
}

Result<ProcessOutput> open_program_in_terminal(const std::vector<std::string>& argv, std::chrono::milliseconds settle) {
  if (argv.empty()) return Error{"no program to open in a terminal"};
  return launch_first(terminal_program_commands(argv, terminal_variable()), settle, {});
}

}  // namespace oak

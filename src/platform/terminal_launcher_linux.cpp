#ifndef __APPLE__

#include "platform/terminal_launcher.hpp"

namespace oak {
namespace {

// The terminals to try, each running `run`.
std::vector<TerminalCommand> commands_running(const std::vector<std::string>& run,
                                              const std::optional<std::string>& terminal_env) {
  const auto with = [&](const char* flag) {
    std::vector<std::string> args = {flag};
    args.insert(args.end(), run.begin(), run.end());
    return args;
  };
  std::vector<TerminalCommand> commands;
  // $TERMINAL and the Debian alternative both take "-e program args...".
  if (terminal_env) commands.push_back({*terminal_env, with("-e"), true});
  commands.push_back({"x-terminal-emulator", with("-e"), true});
  commands.push_back({"gnome-terminal", with("--"), true});
  commands.push_back({"konsole", with("-e"), true});
  commands.push_back({"xterm", with("-e"), true});
  return commands;
}

}  // namespace

std::vector<TerminalCommand> terminal_commands(const std::filesystem::path& script,
                                               const std::optional<std::string>& terminal_env, const EnvList&) {
  // The command a terminal runs is never the path alone: xterm, and so the
  // Debian alternative it often is, hands a lone word it cannot exec (a
  // script without execute permission) to `$SHELL -c`, where a quote or ";"
  // in the path would run as shell syntax. With more words it execs them as
  // they stand; the fixed shell command only execs its first argument, the
  // path, which no shell reads as code.
  const std::vector<std::string> run = {"/bin/sh", "-c", "exec \"$1\"", "sh", script.string()};
  return commands_running(run, terminal_env);
}

std::vector<TerminalCommand> terminal_program_commands(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>& terminal_env) {
  // As for a script: the fixed shell command only execs its arguments.
  std::vector<std::string> run = {"/bin/sh", "-c", "exec \"$@\"", "sh"};
  run.insert(run.end(), argv.begin(), argv.end());
  return commands_running(run, terminal_env);
}

}  // namespace oak

#endif

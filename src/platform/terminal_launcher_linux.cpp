#ifndef __APPLE__

#include "platform/terminal_launcher.hpp"

namespace oak {

std::vector<TerminalCommand> terminal_commands(const std::filesystem::path& script,
                                               const std::optional<std::string>& terminal_env) {
  const std::string path = script.string();
  std::vector<TerminalCommand> commands;
  // $TERMINAL and the Debian alternative both take "-e program".
  if (terminal_env) commands.push_back({*terminal_env, {"-e", path}, true});
  commands.push_back({"x-terminal-emulator", {"-e", path}, true});
  commands.push_back({"gnome-terminal", {"--", path}, true});
  commands.push_back({"konsole", {"-e", path}, true});
  commands.push_back({"xterm", {"-e", path}, true});
  return commands;
}

}  // namespace oak

#endif

#ifdef __APPLE__

#include "platform/terminal_launcher.hpp"

namespace oak {

std::vector<TerminalCommand> terminal_commands(const std::filesystem::path& script,
                                               const std::optional<std::string>&, const EnvList& script_env) {
  if (!script_env.empty()) {
    // Terminal's shell is not this process's child: the variables go in the
    // command, through env(1), each word in its quoted form.
    std::vector<std::string> args = {"-e", "on run argv",
                                     "-e", "set command to \"\"",
                                     "-e", "repeat with word_ in argv",
                                     "-e", "set command to command & quoted form of (word_ as text) & \" \"",
                                     "-e", "end repeat",
                                     "-e", "tell application \"Terminal\" to do script command",
                                     "-e", "end run",
                                     "/usr/bin/env"};
    for (const auto& [name, value] : script_env) args.push_back(name + "=" + value);
    args.push_back(script.string());
    return {{"osascript", std::move(args), false}};
  }
  // The path reaches the AppleScript as an argument and Terminal's shell as
  // its quoted form, so no character in it can change what runs.
  return {{"osascript",
           {"-e", "on run argv", "-e", "tell application \"Terminal\" to do script (quoted form of item 1 of argv)",
            "-e", "end run", script.string()},
           false}};
}

std::vector<TerminalCommand> terminal_program_commands(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>&) {
  // Each word reaches Terminal's shell in its quoted form.
  std::vector<std::string> args = {"-e", "on run argv",
                                   "-e", "set command to \"\"",
                                   "-e", "repeat with word_ in argv",
                                   "-e", "set command to command & quoted form of (word_ as text) & \" \"",
                                   "-e", "end repeat",
                                   "-e", "tell application \"Terminal\" to do script command",
                                   "-e", "end run"};
  args.insert(args.end(), argv.begin(), argv.end());
  return {{"osascript", std::move(args), false}};
}

}  // namespace oak

#endif

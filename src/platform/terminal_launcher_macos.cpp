#ifdef __APPLE__

#include "platform/terminal_launcher.hpp"

namespace oak {

std::vector<TerminalCommand> terminal_commands(const std::filesystem::path& script,
                                               const std::optional<std::string>&) {
  // The path reaches the AppleScript as an argument and Terminal's shell as
  // its quoted form, so no character in it can change what runs.
  return {{"osascript",
           {"-e", "on run argv", "-e", "tell application \"Terminal\" to do script (quoted form of item 1 of argv)",
            "-e", "end run", script.string()},
           false}};
}

}  // namespace oak

#endif

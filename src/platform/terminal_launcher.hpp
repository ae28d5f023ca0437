#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"
#include "util/result.hpp"

namespace oak {

// One way of opening a script in a new terminal window. The script path is
// always an argument of its own, never part of a command line, and never the
// only word of the command a terminal runs (a terminal may give a lone word
// to a shell).
struct TerminalCommand {
  std::string program;
  std::vector<std::string> args;
  // A terminal program may stay up for as long as its window is open; such
  // a launcher is waited for only briefly.
  bool may_stay_running = false;
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// The commands to try, in order, for this platform. `terminal_env` is the
// user's $TERMINAL, if any (used on Linux). `script_env` is what the script
// must find in its environment: a terminal that starts the script itself
// inherits it; macOS's Terminal, which does not, is handed it in the command.
std::vector<TerminalCommand> terminal_commands(const std::filesystem::path& script,
                                               const std::optional<std::string>& terminal_env,
                                               const EnvList& script_env = {});

// The same for a program and its arguments (argv[0] is the program): each
// word reaches the program as it stands, never read by a shell as code.
std::vector<TerminalCommand> terminal_program_commands(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>& terminal_env);

// Opens `script` (made absolute) in a new terminal window with the first
// command that can be started. The result is that launcher's output; a
// launcher still running after `settle` is left to run on its own. The error
// is the system's text when no launcher could be started.
Result<ProcessOutput> open_in_terminal(const std::filesystem::path& script,
                                       std::chrono::milliseconds settle = std::chrono::seconds(1),
                                       const EnvList& script_env = {});

// Runs `argv` in a new terminal window, as open_in_terminal runs a script.
Result<ProcessOutput> open_program_in_terminal(const std::vector<std::string>& argv,
                                               std::chrono::milliseconds settle = std::chrono::seconds(1));

}  // namespace oak

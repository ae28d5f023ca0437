#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.hpp"
#include "app/my_app.hpp"
#include "settings/settings.hpp"

namespace oak {

// What one start of the program does: print a text and leave (help,
// version, settings listing, a command line it cannot use), or open the
// window on this application state.
using StartUp = std::variant<PrintAndExit, std::unique_ptr<MyApp>>;

// Reads the settings from `environment`, then the command line `args`
// (program name first). Problems with the settings are written to
// `diagnostics`, one per line, and shown in the status line; the program
// starts with defaults for what could not be read.
StartUp start_up(const std::vector<std::string>& args, const Environment& environment, std::FILE* diagnostics);

}  // namespace oak

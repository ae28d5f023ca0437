/*
 * Turns the arguments into a value that says either to open the window or to print a text and
 * exit, and does neither itself. The scan runs from left to right and returns at the first option
 * that prints or is unknown, so what follows that option is not looked at. A folder found on the
 * way travels in the OpenWindow value, and a separate step puts it into the app's state.
 */
#include "app/command_line.hpp"

#include <algorithm>
#include <string_view>

#include "app/my_app.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

std::string usage_text(const LoadedSettings& settings) {
  std::string text =
      "Usage: oakbench [OPTIONS] [--] [FOLDER]\n"
      "\n"
      "Opens the OAKBENCH window. FOLDER, if given, is listed as a project folder\n"
      "and becomes the folder that Build & Run builds; it need not exist yet.\n"
      "\n"
      "Options:\n"
      "  -h, --help         print this help and exit\n"
      "      --version      print the version and exit\n"
      "      --print-settings\n"
      "                     print the effective settings and where each comes from\n"
      "  --                 end of options: the next argument is the folder even if\n"
      "                     it begins with \"-\"\n"
      "\n"
      "Settings are read from the TOML file\n"
      "  " + path_display(settings.file) + "\n"
      "(another file can be named with " + std::string(kSettingsFileVariable) + ").\n"
      "Its keys, each overridden by the environment variable beside it:\n";
  for (const std::string_view name : kSettingNames) {
    std::string line = "  " + std::string(name);
    // Pads to column 28, or to two spaces past a longer name: a 10-character name makes a line of
    // 12, padded to 28, while a 30-character one makes 32, padded to 34.
    line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
    text += line + environment_variable_for(name) + "\n";
  }
  text += "An empty environment variable counts as unset.\n";
  return text;
}

PrintAndExit unknown_option(std::string_view option) {
  return PrintAndExit{"Error: unknown option '" + std::string(option) +
                          "'\n(to open a folder whose name begins with '-', write: oakbench -- " +
                          std::string(option) + ")\nTry 'oakbench --help' for more information.\n",
                      kUsageErrorStatus, true};
}

}  // namespace

CommandLineAction parse_command_line(const std::vector<std::string>& args, const LoadedSettings& settings) {
  OpenWindow open;
  bool options_ended = false;
  // Starts at 1 to skip the program name; with no further arguments the loop does not run and the
  // window opens without a folder.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a name, not an option.
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      // The first name wins, but the scan goes on, so "oakbench a --version" still prints the
      // version. An empty argument also counts as a name.
      if (!open.folder) open.folder = std::filesystem::path(arg);
      continue;
    }
    if (arg == "--") {
      // From here on is_option stays false, so a later "--help" or a second "--" is taken as a
      // name.
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return PrintAndExit{usage_text(settings), 0, false};
    } else if (arg == "--version") {
      return PrintAndExit{std::string("oakbench ") + OAKBENCH_VERSION + "\n", 0, false};
    } else if (arg == "--print-settings") {
      return PrintAndExit{effective_settings_toml(settings), 0, false};
    } else {
      return unknown_option(arg);
    }
  }
  return open;
}

void apply_command_line_folder(MyApp& app, const std::filesystem::path& folder) {
  app.current_folder = folder;
  // The list is changed inside the callback that `with` runs, and the folder goes after those
  // already there.
  app.open_folders.with([&](std::vector<std::filesystem::path>& folders) { folders.push_back(folder); });
}

}  // namespace oak

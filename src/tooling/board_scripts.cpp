/*
 * Runs the user's start and stop scripts for the board and turns the outcome into text for the
 * output log. Both paths first ask `script_problem` whether the file can be run; the start script
 * then goes to a terminal window, while the stop script runs as a child process whose output is
 * collected. `click_board_button` picks the path from the running flag, and flips that flag when
 * the attempt counts as started.
 */
#include "tooling/board_scripts.hpp"

#include <unistd.h>

#include <cstdlib>

#include "platform/process.hpp"
#include "platform/process_report.hpp"
#include "platform/terminal_launcher.hpp"
#include "util/terminal_escapes.hpp"
#include "util/text.hpp"

namespace oak::tooling {
namespace {

// `started` is false only when the run itself failed; a script that ran and exited with an error
// still counts as started, and its status goes into the header.
BoardScriptRun report(const Result<ProcessOutput>& run, std::string_view title, std::string_view failure) {
  if (!run) return {false, std::string(failure) + run.error().message};
  return {true, tool_output_header(title, run->status) + log_text_of(run->out) + "\n⚠️ Errors:\n" +
                    log_text_of(run->err)};
}

}  // namespace

std::string home_path_display(const std::filesystem::path& path) {
  const std::string text = path_display(path);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return text;
  std::string prefix = home;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // The slash after the prefix matters: with home `/home/u`, `/home/u/a.sh` becomes `~/a.sh`, but
  // `/home/user2/a.sh` stays whole. The home folder itself is also shown in full.
  if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/')
    return "~" + text.substr(prefix.size());
  return text;
}

std::optional<std::string> script_problem(const std::filesystem::path& path, std::string_view role,
                                          std::string_view setting) {
  const std::string named = "❌ The " + std::string(role) + " script " + home_path_display(path);
  const std::string where = " (setting " + std::string(setting) + ")";
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before `ec`, which a missing file can set as well; the other way round it would be
  // reported as unreadable.
  if (status.type() == std::filesystem::file_type::not_found || path.empty()) return named + " does not exist" + where;
  if (ec) return named + " cannot be read" + where + ": " + ec.message();
  // Must come before the `access` test, since folders usually carry the execute bit and would pass
  // it.
  if (std::filesystem::is_directory(status)) return named + " is a folder, not a script" + where;
  if (::access(path.c_str(), X_OK) != 0)
    return named + " is not executable" + where + "; make it so with: chmod +x " + home_path_display(path);
  return std::nullopt;
}

std::string_view board_button_label(bool board_running) { return board_running ? "⛔ Stop" : "🚀 Start"; }

BoardScriptRun start_board_script(const std::filesystem::path& start_script, std::chrono::milliseconds settle,
                                  const std::vector<std::pair<std::string, std::string>>& env) {
  if (auto problem = script_problem(start_script, "start", "start_script_path")) return {false, *problem};
  return report(open_in_terminal(start_script, settle, env), "Start Script Output", "❌ Failed to run start script: ");
}

BoardScriptRun stop_board_script(const std::filesystem::path& stop_script) {
  if (auto problem = script_problem(stop_script, "stop", "stop_script_path")) return {false, *problem};
  ProcessSpec spec;
  spec.program = stop_script.string();
  // A bare file name names the file here, not a program on the search path.
  if (spec.program.find('/') == std::string::npos) spec.program = "./" + spec.program;
  // Limits how much output is kept, so a script that prints endlessly cannot fill the memory.
  spec.max_kept_bytes = kKeptToolOutput;
  const auto run = run_process(spec);
  const std::string shown = home_path_display(stop_script);
  // `started` stays true here, so after a failed clean-up the button still goes back to "Start".
  if (run && !run->status.success())
    // A failed clean-up names the script, so the user knows which file to look at.
    return {true, "❌ The stop script " + shown + " failed (" + describe_exit(run->status) + "):\n" +
                      log_text_of(run->out) + "\n⚠️ Errors:\n" + log_text_of(run->err)};
  return report(run, "Stop Script Output", "❌ Failed to run stop script " + shown + ": ");
}

void click_board_button(bool& board_running, const LogCell& output, const Settings& settings,
                        std::chrono::milliseconds settle) {
  const BoardScriptRun run =
      board_running ? stop_board_script(settings.stop_script_path) : start_board_script(settings.start_script_path, settle);
  output.set(run.log);
  // A script that could not be started leaves the flag alone, and the next click tries the same
  // action again.
  if (run.started) board_running = !board_running;
}

}  // namespace oak::tooling

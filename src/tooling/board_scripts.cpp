#include "tooling/board_scripts.hpp"

#include "platform/process.hpp"
#include "platform/process_report.hpp"
#include "platform/terminal_launcher.hpp"
#include "util/terminal_escapes.hpp"
#include "util/text.hpp"

namespace oak::tooling {
namespace {

BoardScriptRun report(const Result<ProcessOutput>& run, std::string_view title, std::string_view failure) {
  if (!run) return {false, std::string(failure) + run.error().message};
  return {true, tool_output_header(title, run->status) + log_text_of(run->out) + "\n⚠️ Errors:\n" +
                    log_text_of(run->err)};
}

}  // namespace

std::string_view board_button_label(bool board_running) { return board_running ? "⛔ Stop" : "🚀 Start"; }

BoardScriptRun start_board_script(const std::filesystem::path& start_script, std::chrono::milliseconds settle) {
  return report(open_in_terminal(start_script, settle), "Start Script Output", "❌ Failed to run start script: ");
}

BoardScriptRun stop_board_script(const std::filesystem::path& stop_script) {
  ProcessSpec spec;
  spec.program = stop_script.string();
  // A bare file name names the file here, not a program on the search path.
  if (spec.program.find('/') == std::string::npos) spec.program = "./" + spec.program;
  spec.max_kept_bytes = kKeptToolOutput;
  return report(run_process(spec), "Stop Script Output", "❌ Failed to run stop script: ");
}

void click_board_button(bool& board_running, const LogCell& output, const Settings& settings,
                        std::chrono::milliseconds settle) {
  const BoardScriptRun run =
      board_running ? stop_board_script(settings.stop_script_path) : start_board_script(settings.start_script_path, settle);
  output.set(run.log);
  if (run.started) board_running = !board_running;
}

}  // namespace oak::tooling

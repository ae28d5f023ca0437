/*
 * Carries out the menu and shortcut actions by joining the window's state in MyApp to the editor,
 * build, board, codegen and setup modules. Builds and uploads start from the folder that
 * build_folder picks, and several actions give way while the shared busy flag is set. Work that
 * outlives the call reports through callbacks, many of which hold references into the app, so the
 * app must outlive its jobs. Build results from the board and from the fix loop take the same
 * path: first into the problem list, then to the on_result hook if one is set.
 */
#include "app/menu_actions.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <memory>
#include <optional>

#include "app/my_app.hpp"
#include "app/settings_actions.hpp"
#include "app/window_memory.hpp"
#include "build/build_folder.hpp"
#include "board/process_source.hpp"
#include "build/manifest_search.hpp"
#include "codegen/codegen_actions.hpp"
#include "codegen/model_backend.hpp"
#include "codegen/run_task.hpp"
#include "editor/tabs.hpp"
#include "welcome/welcome.hpp"
#include "platform/process.hpp"
#include "platform/terminal_launcher.hpp"
#include "tooling/formatter.hpp"
#include "tooling/project_files.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak {

// Shared by an ordinary save and the fix loop. The tab's text is read back from disk, so the
// editor shows the manifest as written; without a new manifest the tabs stay as they are, and
// without a root the last saved project does too.
void take_up_project_files(MyApp& app, const tooling::ProjectFilesWritten& written) {
  if (written.new_manifest) {
    for (auto& tab : app.documents.open_tabs) {
      if (tab.path != *written.new_manifest) continue;
      tab.text = build::read_manifest_text(*written.new_manifest);
      break;
    }
  }
  if (written.root) app.build.last_saved_project = *written.root;
}

// The callbacks capture this app, so the returned services must not be kept longer than it.
// replace_output is the second half of the question save_output_to_file asks: it calls that
// function again with leave to overwrite.
editor::SaveServices MyApp::save_services() {
  return {
      .open_folders = open_folders.get(),
      .status = status,
      .format_main_source = [](const std::string& text) { return tooling::format_rust_code(text); },
      .main_source_saved =
          [this](const std::string& text, const std::filesystem::path& path) {
            const auto written = tooling::regenerate_project_files(text, path, prompt, settings.hal_path, output);
            take_up_project_files(*this, written);
            if (written.root) status.set(tooling::saved_status(path, written));
          },
      .replace_output = [this] { save_output_to_file(*this, true); },
      .file_saved = [this](const std::filesystem::path& path) { settings_file_saved(*this, path); },
  };
}

void save_active_tab(MyApp& app) {
  if (app.documents.active_tab) editor::save_tab(app.documents, *app.documents.active_tab, app.save_services());
}

void save_output_to_file(MyApp& app, bool replace) {
  const std::string log = app.output.get();
  const std::filesystem::path path = "output.txt";
  std::error_code ec;
  // Looks at the link itself, not its target, so a link to nothing is caught as well. If the
  // lookup fails, the status counts as not existing and the write below reports the trouble.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::is_symlink(status)) {
    app.status.set("❌ Not saved: output.txt is a link, and the output is never written through one");
    return;
  }
  // A folder there cannot be replaced; the write says so.
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status) && !replace) {
    using SaveQuestion = editor::EditorSessions::SaveQuestion;
    // Nothing is written yet: the question is only stored, and the save starts over if the answer
    // is to replace.
    app.documents.editors.save_question = SaveQuestion{SaveQuestion::Kind::output_exists, 0, {}};
    return;
  }
  if (const Status written = write_file_atomically(path, log); !written) {
    app.status.set("❌ Failed to save: " + written.error().message);
    return;
  }
  app.status.set("✅ Output saved to output.txt");
  // The tab holds the same text that was just written, so it is marked saved at once.
  app.documents.open_tabs.push_back(Tab{path, log});
  app.documents.open_tabs.back().mark_saved();
  app.documents.active_tab = app.documents.open_tabs.size() - 1;
}

void paste_to_active_tab(MyApp& app, const std::string& text) {
  if (Tab* tab = app.documents.active()) tab->text += text;
}

void open_folder(MyApp& app, const std::filesystem::path& folder) { add_open_folder(app, folder); }

// With no active tab the pointer is null and the active file is passed as empty, leaving the
// choice to the other candidates.
std::filesystem::path build_folder(const MyApp& app) {
  const Tab* tab = app.documents.active();
  return build::choose_build_folder({
      .active_file = tab ? std::optional(tab->path) : std::nullopt,
      .last_saved = app.build.last_saved_project,
      .open_folders = app.open_folders.get(),
      .fallback = app.current_folder,
  });
}

bool generating(const MyApp& app) { return app.codegen.generating() || app.run_fix.running(); }

// Covers the same five kinds of work that stop_running_work stops; a new kind has to be added to
// both.
bool running_work_can_stop(const MyApp& app) {
  return build::project_running(app.build) || app.codegen.generating() || app.run_fix.running() ||
         app.board.upload.running() || app.board.emulator.running();
}

namespace {

// A build the board's actions started, handed on as the build's own are.
std::function<void(const std::shared_ptr<const build::BuildResult>&)> take_board_build(MyApp& app) {
  // The problem list is updated before the hook runs, so a handler that reads it finds this
  // build's problems.
  return [&app](const std::shared_ptr<const build::BuildResult>& result) {
    app.build.problems.take(result);
    if (app.build.on_result) app.build.on_result(result);
  };
}

}  // namespace

bool upload_to_board(MyApp& app, const GuiContextHandle& ctx) {
  const board::UploadWiring wiring{app.board.serial, app.board_running, app.output, app.status,
                                   app.settings,     ctx,                take_board_build(app)};
  // A refused start returns before the list is cleared, so the problems of the last build stay
  // visible.
  if (!board::upload_to_board(app.board.upload, app.jobs, wiring, app.build_cells(), build_folder(app))) return false;
  app.build.problems.clear();
  return true;
}

bool build_project(MyApp& app, const GuiContextHandle& ctx) {
  if (app.busy.get()) return false;
  build::run_project(app.build, app.jobs, app.build_cells(), ctx, build_folder(app), app.settings.hal_path);
  return true;
}

void check_setup(MyApp& app, bool in_log) {
  std::function<void(const welcome::SetupReport&)> then;
  if (in_log) {
    app.status.set("🩺 Checking the setup…");
    // Copies the output and status members instead of holding the app. When the log is not wanted,
    // `then` stays empty and is passed on that way.
    then = [output = app.output, status = app.status](const welcome::SetupReport& report) {
      const std::string summary = welcome::describe(report.tools);
      output.append("\n🩺 Setup: " + summary + report.server.line + "\n" +
                    (report.server.fix.empty() ? "" : report.server.fix + "\n"));
      // The status line has room for one line, so the summary is cut at its first newline; without
      // one, find gives npos and the whole summary is used.
      status.set("🩺 Setup: " + summary.substr(0, summary.find('\n')) + " (see the output log)");
    };
  }
  welcome::start_setup_check(app.welcome, app.jobs, app.settings, welcome::inputs_from(app.settings),
                             settings_file_path(process_environment()), std::move(then));
}

// An empty answer from cycled_tab leaves the active tab unchanged.
void switch_tab(MyApp& app, int step) {
  if (const auto to = cycled_tab(app.documents.open_tabs.size(), app.documents.active_tab, step))
    app.documents.active_tab = to;
}

void stop_running_work(MyApp& app) {
  if (app.codegen.generating()) app.codegen.stop_generation();
  if (build::project_running(app.build)) build::stop_project(app.build);
  app.run_fix.stop();
  app.board.upload.stop();
  if (app.board.emulator.running()) app.board.emulator.stop();
}

void run_in_emulator(MyApp& app, const GuiContextHandle& ctx, bool debug) {
  if (app.busy.get() || app.board.emulator.running()) return;
  // The view is how the emulator run reaches the Serial view: start launches a process and
  // attaches its output, line adds a note to the log.
  board::ProgramView view;
  // The program's UART and semihosting stand in for the board's port.
  view.start = [&serial = app.board.serial, ctx](const ProcessCommand& command,
                                                  std::function<void(ExitStatus)> on_exit)
      -> Result<std::function<void()>> {
    auto source = board::ProcessSource::start("🧪 " + command.program, command, serial.log(), ctx, std::move(on_exit));
    // Returning before attach leaves the serial view's current source in place when the process
    // cannot start.
    if (!source) return source.error();
    // Taken before the move empties `source`. The pointer is only compared later, never followed,
    // so it may outlive the object.
    const board::ByteSource* ours = source->get();
    serial.attach(std::move(*source));
    return std::function<void()>([&serial, ours] {
      // If another source was attached meanwhile, this stop function must not disconnect it.
      if (serial.source() == ours) serial.disconnect();
    });
  };
  view.line = [log = app.board.serial.log()](const std::string& text) { log->note(text); };
  board::EmulatorRequest request{.folder = build_folder(app),
                                 .command = app.settings.emulator_command,
                                 .debug = debug,
                                 .cells = app.build_cells(),
                                 .hal_path = app.settings.hal_path,
                                 .ctx = ctx};
  app.build.problems.clear();
  app.board.emulator.start(
      request, app.jobs, app.gui_queue, std::move(view), take_board_build(app),
      [](const std::vector<std::string>& argv) -> Status {
        auto opened = open_program_in_terminal(argv);
        if (!opened) return opened.error();
        return Ok{};
      });
}

void run_prompt_and_fix(MyApp& app, const GuiContextHandle& ctx) {
  struct LoopStart {
    bool seen = false;
    std::optional<std::string> before;  // what the file held before the first round
  };
  // Tested before the GPIO check, so no dialog opens while other work runs.
  if (app.busy.get()) return;
  if (codegen::open_gpio_dialog_for(app.prompt, app.gpio_dialog_opening(), app.status, ctx)) return;
  app.status.set("🔁 Sending prompt...");
  app.build.problems.clear();
  runfix::LoopTask task{
      .request = codegen::request_task_for(app.request_wiring(), ctx, app.prompt),
      .prompt_carries_program = protocol_of(app.settings) == ModelProtocol::oakbench,
      .max_fix_rounds = app.settings.max_fix_rounds,
      .hal_path = app.settings.hal_path,
      .build = app.build_cells(),
      .max_open_bytes = app.settings.max_open_bytes,
      // The queue and the tabs die with the window, after its jobs are joined.
      .to_gui = [&queue = app.gui_queue](std::function<void()> work) { queue.queue(std::move(work)); },
      // The review shows the whole loop: from the file before the first round to the latest.
      .code_landed =
          [&tabs = app.documents.open_tabs, &active = app.documents.active_tab, &review = app.codegen.review,
           max_open_bytes = app.settings.max_open_bytes, status = app.status,
           start = std::make_shared<LoopStart>()](const LandedCode& code) {
            codegen::show_landed_code(tabs, active, code, max_open_bytes, status);
            // Only the first landing sets the start. If round one turns A into B and round two B
            // into C, the review shows A to C. The separate flag is needed because `before` may
            // itself be empty, and then no review opens in any round.
            if (!start->seen) *start = {true, code.before};
            if (!start->before) return;
            // A stopped first round taken back leaves nothing to review.
            if (*start->before == code.text) {
              if (review.is_open()) review.close();
              return;
            }
            review.open(code.file, *start->before, code.text);
          },
      .project_files_written = [&app](const tooling::ProjectFilesWritten& written) { take_up_project_files(app, written); },
  };
  // Saved as Save saves it: formatted, when rustfmt can.
  task.request.shape_code = [](const std::string& code) { return tooling::format_rust_code(code).value_or(code); };
  // The outcome may carry no build, for instance, so both steps test for one before passing it on.
  runfix::start_loop(app.run_fix, app.jobs, std::move(task), app.busy, [&app](const runfix::LoopOutcome& outcome) {
    if (outcome.last_build) app.build.problems.take(outcome.last_build);
    if (outcome.last_build && app.build.on_result) app.build.on_result(outcome.last_build);
  });
}

}  // namespace oak

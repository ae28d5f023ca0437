#include "app/my_app.hpp"

#include "build/build_result.hpp"
#include "editor/tab_editor.hpp"
#include "editor/tabs.hpp"

#include "app/menu_actions.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace oak {
namespace {

std::filesystem::path working_directory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : cwd;
}

}  // namespace

MyApp::MyApp(Settings app_settings)
    : syntax_set(hl::SyntaxSet::load_builtin()),
      theme(hl::Theme::load_builtin("base16-ocean.dark")),
      current_folder(working_directory()),
      settings(std::move(app_settings)),
      hot_exit(settings.state_directory.empty() ? std::filesystem::path() : settings.state_directory / "backups"),
      window_memory(session::state_file(settings.state_directory)) {
  dark_theme = settings.theme != "light";
  if (!syntax_set || !theme) {
    // The grammars and theme are compiled in; missing ones are a build fault.
    std::fputs("Error: the built-in highlighting grammars or theme could not be loaded\n", stderr);
    std::abort();
  }
  language_servers.configure({settings.language_servers, settings.rust_analyzer_command, settings.clangd_command});
  // Runs on the GUI thread, where the queue that carries a build's outcome is drained.
  build.on_result = [this](const std::shared_ptr<const build::BuildResult>& result) {
    board.memory.take_build(result, jobs, output);
  };
  // The editor features' part of what the servers are told at the start,
  // and their answer to a server's request to edit files.
  language_servers.add_capabilities([](nlohmann::json& capabilities) { lsp::add_assist_capabilities(capabilities); });
  language_servers.set_request_hook([this](const std::string& method, lsp::JsonView params) {
    return assist.server_request(method, params, language_servers, assist_services());
  });
}

MyApp::~MyApp() {
  // The emulator's end must not reach the queue, which goes before the board.
  board.emulator.shut_down();
  // Stops a generation that waits on the network, as Stop would, and a
  // cargo run with its whole process group: a program started by `cargo
  // run` must not outlive the window.
  jobs.stop_and_join();
  // shutdown and exit, then at most 2 s before a server is killed.
  language_servers.shutdown();
}

build::BuildCells MyApp::build_cells() const {
  return {output, busy, static_cast<std::size_t>(settings.max_log_bytes), status};
}

lsp::AssistServices MyApp::assist_services() {
  return {
      .open_buffer = [this](const std::filesystem::path& path) -> editor::EditorModel* {
        const std::filesystem::path wanted = build::comparable_path(path);
        for (Tab& tab : documents.open_tabs) {
          if (build::comparable_path(tab.path) != wanted) continue;
          editor::TabEditor& editor = documents.editors.for_tab(tab);
          editor.model.bind(tab.text);
          return &editor.model;
        }
        return nullptr;
      },
      .open_at =
          [this](const std::filesystem::path& path, int line, int column) {
            build::open_source_location(open_target(), {path.string(), line, column});
          },
      .set_status = [this](std::string text) { status.set(std::move(text)); },
  };
}

build::OpenTarget MyApp::open_target() {
  return {documents, build.problems, oak::build_folder(*this), settings.max_open_bytes, status};
}

codegen::RequestWiring MyApp::request_wiring() {
  return {jobs,   codegen, settings, open_folders, documents.open_tabs, documents.active_tab, status, output, busy,
          [this](const tooling::ProjectFilesWritten& written) { take_up_project_files(*this, written); }};
}

std::filesystem::path MyApp::history_root() const {
  return settings.state_directory.empty() ? std::filesystem::path() : settings.state_directory / "history";
}

std::string MyApp::window_title(std::string_view app_name) const {
  return any_unsaved(documents.open_tabs) ? "● " + std::string(app_name) : std::string(app_name);
}

bool MyApp::may_close_window() {
  if (documents.editors.window_close.confirmed) return true;
  if (!any_unsaved(documents.open_tabs)) return true;
  documents.editors.window_close.asked = true;
  return false;
}

}  // namespace oak

namespace oak {

void MyApp::request_quit() {
  if (may_close_window()) documents.editors.window_close.confirmed = true;
}

}  // namespace oak

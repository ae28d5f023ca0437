#include "app/menu_actions.hpp"

#include "app/my_app.hpp"
#include "platform/process.hpp"
#include "platform/self_exe.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak {

bool is_main_source(const std::filesystem::path& path) {
  return path.filename() == "main.rs" && path.parent_path().filename() == "src";
}

void save_active_tab(MyApp& app) {
  if (app.active_tab) save_tab(app, *app.active_tab);
}

bool changed_on_disk(const Tab& tab) {
  if (!tab.baseline_on_disk || !tab.baseline) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(tab.path, ec);
  // A file deleted meanwhile is simply written again.
  if (ec) return false;
  if (size != tab.baseline->size()) return true;
  const auto bytes = read_whole_file(tab.path);
  return bytes && *bytes != *tab.baseline;
}

bool save_tab(MyApp& app, std::size_t index, SaveMode mode) {
  if (index >= app.open_tabs.size()) return false;
  const std::filesystem::path path = app.open_tabs[index].path;
  const bool main_source = is_main_source(path);
  if (mode == SaveMode::ask_if_changed && changed_on_disk(app.open_tabs[index])) {
    app.editors.save_conflict = app.open_tabs[index].id;
    return false;
  }

  std::string text = app.open_tabs[index].text;
  if (main_source) {
    if (auto formatted = app.format_rust_code(text)) text = std::move(*formatted);
  }
  if (const Status written = write_file_atomically(path, text); !written) {
    app.status.set("❌ Failed to save " + path_display(path) + ": " + written.error().message);
    return false;
  }
  app.status.set("✅ Saved " + path_display(path));
  app.open_tabs[index].text = text;
  app.open_tabs[index].mark_saved();
  if (main_source) app.regenerate_project_files(text, path);
  return true;
}

void save_output_to_file(MyApp& app) {
  const std::string log = app.output.get();
  const std::filesystem::path path = "output.txt";
  if (const Status written = write_file_atomically(path, log); !written) {
    app.status.set("❌ Failed to save: " + written.error().message);
    return;
  }
  app.status.set("✅ Output saved to output.txt");
  app.open_tabs.push_back(Tab{path, log});
  app.open_tabs.back().mark_saved();
  app.active_tab = app.open_tabs.size() - 1;
}

void paste_to_active_tab(MyApp& app, const std::string& text) {
  if (!app.active_tab || *app.active_tab >= app.open_tabs.size()) return;
  app.open_tabs[*app.active_tab].text += text;
}

void open_folder(MyApp& app, const std::filesystem::path& folder) {
  app.open_folders.with([&](std::vector<std::filesystem::path>& folders) {
    if (folders.empty()) {
      folders.push_back(folder);
      return;
    }
    // The new instance is not waited for, and a failure to start it is not
    // reported; a detached thread of the runner reaps it when it ends.
    ProcessSpec spec;
    spec.program = (app.self_executable.empty() ? running_executable() : app.self_executable).string();
    spec.args = {folder.string()};
    // The key was taken out of the environment at start-up; the new window
    // talks to the same server.
    if (!app.settings.api_key.empty()) spec.extra_env = {{std::string(kApiKeyVariable), app.settings.api_key}};
    spec.stdout_mode = OutputMode::Discard;
    spec.stderr_mode = OutputMode::Discard;
    spec.leave_running_after = std::chrono::milliseconds(0);
    (void)run_process(spec);
  });
}

}  // namespace oak

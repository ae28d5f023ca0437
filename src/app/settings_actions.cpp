/*
 * Carries changes of settings from the store into the running window. Two copies exist: the
 * store's, and `app.settings`, which the rest of the window reads; apply_settings() copies the
 * first over the second. A change or reload that succeeds is followed by that call and then by a
 * status text. One that fails leaves `app.settings` alone, except in choose_setting(), which then
 * writes the picked model or theme there directly.
 */
#include "app/settings_actions.hpp"

#include <string>

#include "app/my_app.hpp"
#include "codegen/codegen_actions.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

// Said once in a new file, so a user who opens it knows what it is for.
constexpr std::string_view kNewFileText =
    "# OAKBENCH settings: one `name = value` per line (see the README's Settings section).\n"
    "# An OAKBENCH_<NAME> variable in the environment wins over a line here.\n";

// Empty when nothing was wrong, which settings_file_saved() relies on to pick its message.
std::string problems_text(const LoadedSettings& loaded) {
  std::string text;
  for (const SettingsProblem& p : loaded.problems) text += (text.empty() ? "" : "; ") + describe(p);
  return text;
}

}  // namespace

void apply_settings(MyApp& app) {
  const Settings& now = app.settings_state.store.loaded().settings;
  // Compared before `app.settings` is overwritten below; afterwards both sides would be equal and
  // the former server's model list would stay.
  const bool other_server = now.model_server_url != app.settings.model_server_url ||
                            now.model_server_protocol != app.settings.model_server_protocol;
  // What comes from the environment alone stays as the program started.
  Settings next = now;
  next.api_key = app.settings.api_key;
  // The MyApp constructor already built the backup and window-state paths from this directory,
  // while history_root() reads it on each call; keeping it holds all three under one folder.
  next.state_directory = app.settings.state_directory;
  next.cache_directory = app.settings.cache_directory;
  app.settings = std::move(next);
  app.dark_theme = app.settings.theme != "light";
  if (other_server) {
    // The fetch is told to stop before the list it was started for is emptied.
    if (app.codegen.model_fetch) app.codegen.model_fetch->stop();
    app.codegen.models.set({});
  }
}

void change_setting(MyApp& app, std::string_view name, std::optional<std::string_view> typed) {
  // A refused change returns before apply_settings(), so the window keeps working with its present
  // values.
  const Status changed = app.settings_state.store.change(name, typed);
  if (!changed) {
    app.status.set("❌ " + std::string(name) + " not changed: " + changed.error().message);
    return;
  }
  apply_settings(app);
  const std::string file = path_display(app.settings_state.store.file());
  // Problems elsewhere in the file stay listed in the settings window.
  app.status.set(typed ? "✅ " + std::string(name) + " saved to " + file
                       : "✅ " + std::string(name) + " is back to its default (removed from " + file + ")");
}

void choose_setting(MyApp& app, std::string_view name, const std::string& value) {
  const Status changed = app.settings_state.store.change(name, value);
  if (changed) {
    apply_settings(app);
    app.status.set("✅ " + std::string(name) + " saved to " + path_display(app.settings_state.store.file()));
    return;
  }
  // The store refused the value, so it goes straight into `app.settings`. apply_settings() does
  // not run on this path, hence dark_theme, which is derived from the theme's name, has to be set
  // here too.
  if (name == "model") app.settings.model = value;
  if (name == "theme") {
    app.settings.theme = value;
    app.dark_theme = value != "light";
  }
  app.status.set("⚠️ " + std::string(name) + " holds for this run only: " + changed.error().message);
}

void open_settings_file(MyApp& app) {
  const std::filesystem::path& file = app.settings_state.store.file();
  std::error_code ec;
  // symlink_status() looks at the link itself, so a link whose target is gone counts as present
  // and is not replaced by a new file.
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
    // The error is not read here: if the folder is still missing, the write below fails and its
    // message reaches the status line.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (const Status made = write_file_atomically(file, kNewFileText); !made) {
      app.status.set("❌ " + path_display(file) + " could not be made: " + made.error().message);
      return;
    }
  }
  const Status opened = workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file,
                                                     app.settings.max_open_bytes);
  if (!opened) {
    app.status.set("❌ " + path_display(file) + " did not open: " + opened.error().message);
    return;
  }
  app.status.set("📝 " + path_display(file) + ": saving it applies it");
}

void settings_file_saved(MyApp& app, const std::filesystem::path& path) {
  if (app.settings_state.store.file().empty() || !codegen::same_file(path, app.settings_state.store.file())) return;
  // Reload comes first because apply_settings() takes whatever the store holds. Wrong values in
  // the file need not fail the reload; they are listed in loaded().problems and reported after the
  // rest is applied.
  const Status reloaded = app.settings_state.store.reload();
  if (!reloaded) {
    app.status.set("❌ " + reloaded.error().message);
    return;
  }
  apply_settings(app);
  const std::string problems = problems_text(app.settings_state.store.loaded());
  app.status.set(problems.empty() ? "✅ Settings applied from " + path_display(app.settings_state.store.file())
                                  : "⚠️ Settings applied, with defaults where the file is wrong: " + problems);
}

}  // namespace oak

#include "app/menu_actions.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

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
  // On the GUI thread: no more than one byte past what the tab knows.
  const auto now = read_regular_file(tab.path, tab.baseline->size());
  // A file deleted meanwhile is simply written again.
  if (!now) return false;
  return now->more || now->bytes != *tab.baseline;
}

namespace {

using SaveQuestion = editor::EditorSessions::SaveQuestion;

// Where `path` leads when it is a link out of every open folder it is in;
// a file in no open folder is the user's own business.
std::optional<std::filesystem::path> leaves_its_folder(const MyApp& app, const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec).lexically_normal();
  std::optional<std::filesystem::path> outside;
  for (const std::filesystem::path& folder : app.open_folders.get()) {
    const std::filesystem::path root = std::filesystem::absolute(folder, ec).lexically_normal();
    const std::filesystem::path rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    outside = resolves_outside(file, root);
    if (!outside) return std::nullopt;
  }
  return outside;
}

// The mode of a regular file nobody may write, as "0444"; root could still.
std::optional<std::string> read_only_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) != 0) return std::nullopt;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return mode;
}

}  // namespace

bool save_tab(MyApp& app, std::size_t index, SaveMode mode) {
  if (index >= app.open_tabs.size()) return false;
  const std::filesystem::path path = app.open_tabs[index].path;
  const std::uint64_t id = app.open_tabs[index].id;
  const bool main_source = is_main_source(path);
  if (mode < SaveMode::link_confirmed) {
    if (auto target = leaves_its_folder(app, path)) {
      app.editors.save_question = SaveQuestion{SaveQuestion::Kind::link_outside, id, target->string()};
      return false;
    }
  }
  if (mode < SaveMode::read_only_confirmed) {
    if (auto file_mode = read_only_mode(path)) {
      app.editors.save_question = SaveQuestion{SaveQuestion::Kind::read_only, id, *file_mode};
      return false;
    }
  }

  std::string text = app.open_tabs[index].text;
  if (main_source) {
    if (auto formatted = app.format_rust_code(text)) text = std::move(*formatted);
  }
  // Asked only now, after the formatter's run, so that a write by another
  // program while it ran is not overwritten unseen.
  if (mode < SaveMode::overwrite && changed_on_disk(app.open_tabs[index])) {
    app.editors.save_conflict = id;
    return false;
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

void save_output_to_file(MyApp& app, bool replace) {
  const std::string log = app.output.get();
  const std::filesystem::path path = "output.txt";
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::is_symlink(status)) {
    app.status.set("❌ Not saved: output.txt is a link, and the output is never written through one");
    return;
  }
  // A folder there cannot be replaced; the write says so.
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status) && !replace) {
    app.editors.save_question = SaveQuestion{SaveQuestion::Kind::output_exists, 0, {}};
    return;
  }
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
    // reported; the runner's owner of children left running reaps it when it
    // ends.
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

/*
 * Carries the window's folders, tabs and carets from one run to the next. restore_window_state
 * loads the saved state, applies what still exists to the app and then hands that state to
 * window_memory. window_state_now builds a new state from the live app, but takes the recent
 * folders from the restored one, which add_open_folder also updates.
 */
#include "app/window_memory.hpp"

#include <algorithm>
#include <string>

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "util/text.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

void log_line(MyApp& app, const std::string& line) {
  // Starts a new line when the log's last one is unfinished: adding "x" after "abc" gives
  // "abc\nx\n".
  const std::string log = app.output.get();
  app.output.append((log.empty() || log.ends_with('\n') ? "" : "\n") + line + "\n");
}

}  // namespace

void restore_window_state(MyApp& app, const std::optional<std::filesystem::path>& folder) {
  auto loaded = session::load(app.window_memory.file());
  if (!loaded) {
    log_line(app, "⚠️ The window's state in " + path_display(app.window_memory.file()) +
                      " was not restored: " + loaded.error().message);
    return;
  }
  // Loading worked but there was no saved state, so the app stays as it is.
  if (!*loaded) return;
  session::WindowState state = std::move(**loaded);
  for (const std::string& line : session::drop_missing(state)) log_line(app, line);

  // The folder asked for now comes first: a generation writes into it.
  app.open_folders.with([&](std::vector<std::filesystem::path>& open) {
    for (const auto& f : state.folders)
      if (std::find(open.begin(), open.end(), f) == open.end()) open.push_back(f);
  });
  if (!folder && !state.folders.empty()) app.current_folder = state.folders.front();

  editor::Documents& docs = app.documents;
  for (const auto& place : state.tabs) {
    std::optional<std::size_t> active;
    const Status opened = workspace::open_file_in_tabs(docs.open_tabs, active, place.path, app.settings.max_open_bytes);
    if (!opened) {
      log_line(app, "⚠️ Left out " + path_display(place.path) + ": " + opened.error().message);
      continue;
    }
    Tab& tab = docs.open_tabs[*active];
    editor::TabEditor& ed = docs.editors.for_tab(tab);
    ed.model.bind(tab.text);
    // The file may have shrunk: a saved caret of 500 in a text of 120 bytes lands at 120.
    ed.model.set_caret(std::min(place.caret, tab.text.size()), false);
    ed.scroll_x = place.scroll_x;
    ed.scroll_y = place.scroll_y;
  }
  // Tabs left out shift the ones after them.
  docs.active_tab.reset();
  // The tab is found again by path: with A, B, C saved, C active and B left out, index 2 becomes
  // 1.
  if (state.active_tab && !docs.open_tabs.empty()) {
    const auto& wanted = state.tabs[*state.active_tab].path;
    for (std::size_t i = 0; i < docs.open_tabs.size(); ++i)
      if (docs.open_tabs[i].path == wanted) docs.active_tab = i;
  }
  // Typing goes on where it stopped.
  if (Tab* shown = docs.active()) docs.editors.for_tab(*shown).take_keyboard = true;
  // Comes last because it moves away the state read above.
  app.window_memory.set_restored(std::move(state));
}

session::WindowState window_state_now(MyApp& app) {
  session::WindowState state;
  state.folders = app.open_folders.get();
  state.recent_folders = app.window_memory.restored().recent_folders;
  // Open folders that are not yet recent are added; the merged list then goes back to the restored
  // state, where the next call starts.
  for (const auto& f : state.folders)
    if (std::find(state.recent_folders.begin(), state.recent_folders.end(), f) == state.recent_folders.end())
      session::remember_recent(state, f);
  app.window_memory.restored().recent_folders = state.recent_folders;
  for (const Tab& tab : app.documents.open_tabs) {
    session::WindowState::TabPlace place{.path = tab.path};
    if (const editor::TabEditor* ed = app.documents.editors.find(tab)) {
      place.caret = ed->model.caret();
      place.scroll_x = ed->scroll_x;
      place.scroll_y = ed->scroll_y;
    }
    state.tabs.push_back(std::move(place));
  }
  // state.tabs follows the order of open_tabs, so the index carries over unchanged.
  if (app.documents.active_tab && *app.documents.active_tab < state.tabs.size())
    state.active_tab = app.documents.active_tab;
  return state;
}

void add_open_folder(MyApp& app, const std::filesystem::path& folder) {
  app.open_folders.with([&](std::vector<std::filesystem::path>& folders) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  });
  session::remember_recent(app.window_memory.restored(), folder);
}

}  // namespace oak

#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/editor_sessions.hpp"
#include "editor/find_session.hpp"
#include "editor/go_to_line.hpp"
#include "editor/tab.hpp"

namespace oak::editor {

// The open files: their tabs, which one is shown, each tab's editor, and
// the bars that work on the shown one. Belongs to the GUI thread.
struct Documents {
  std::vector<Tab> open_tabs;
  std::optional<std::size_t> active_tab;
  // Caret, selection, undo history and colouring of each open tab.
  EditorSessions editors;
  // The find bar's query, options and replacement, for whichever tab is shown.
  FindSession find_bar;
  // The "Go to line" field above the editor.
  GoToLine go_to_line;

  // The shown tab, if any.
  Tab* active() { return active_tab && *active_tab < open_tabs.size() ? &open_tabs[*active_tab] : nullptr; }
  const Tab* active() const {
    return active_tab && *active_tab < open_tabs.size() ? &open_tabs[*active_tab] : nullptr;
  }
};

}  // namespace oak::editor

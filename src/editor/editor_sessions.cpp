/*
 * Makes a TabEditor the first time a tab id asks for one and drops it once no open tab has that
 * id.
 */
#include "editor/editor_sessions.hpp"

#include <algorithm>

#include "editor/tab.hpp"
#include "editor/tab_editor.hpp"

namespace oak::editor {

// Defined here because destroying the map's unique_ptrs needs the complete TabEditor type.
EditorSessions::EditorSessions() = default;
EditorSessions::~EditorSessions() = default;

TabEditor& EditorSessions::for_tab(const Tab& tab) {
  auto& slot = by_tab_[tab.id];
  if (!slot) slot = std::make_unique<TabEditor>();
  return *slot;
}

const TabEditor* EditorSessions::find(const Tab& tab) const {
  const auto found = by_tab_.find(tab.id);
  return found == by_tab_.end() ? nullptr : found->second.get();
}

void EditorSessions::retain_only(const std::vector<Tab>& tabs) {
  std::erase_if(by_tab_, [&](const auto& entry) {
    return std::none_of(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.id == entry.first; });
  });
}

}  // namespace oak::editor

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

namespace oak {
struct Tab;
}

namespace oak::editor {

struct TabEditor;

// The editors of the open tabs, one per tab: two tabs of one path (the
// output log saved twice, say) keep their own undo histories.
class EditorSessions {
 public:
  EditorSessions();
  ~EditorSessions();
  EditorSessions(const EditorSessions&) = delete;
  EditorSessions& operator=(const EditorSessions&) = delete;

  TabEditor& for_tab(const Tab& tab);
  // The tab's editor if it has been drawn, else null.
  const TabEditor* find(const Tab& tab) const;
  // Forgets the editors of tabs that were closed.
  void retain_only(const std::vector<Tab>& tabs);
  std::size_t size() const { return by_tab_.size(); }

  // The tab whose editor was drawn last; coming back to a tab puts its view
  // back where it was.
  std::optional<std::uint64_t> shown_tab;

  // A tab with unsaved edits whose close waits for the user's answer.
  std::optional<std::uint64_t> tab_to_close;
  // The window's close button was pressed while tabs held unsaved edits:
  // asked waits for the answer, confirmed lets the window close.
  struct WindowClose {
    bool asked = false;
    bool confirmed = false;
  } window_close;
  // A save that waits for the user's word because the file changed on disk.
  std::optional<std::uint64_t> save_conflict;
  // A save that waits for the user's word about what it would write: a link
  // leaving the project, a file without write permission, or (tab 0) an
  // output.txt that would be replaced. `detail` is the file's mode, say.
  struct SaveQuestion {
    enum class Kind { link_outside, read_only, output_exists } kind;
    std::uint64_t tab_id = 0;
    std::string detail;
  };
  std::optional<SaveQuestion> save_question;

  // Whether any of the questions above waits for the user.
  bool asking() const { return tab_to_close || window_close.asked || save_conflict || save_question; }

 private:
  std::map<std::uint64_t, std::unique_ptr<TabEditor>> by_tab_;
};

}  // namespace oak::editor

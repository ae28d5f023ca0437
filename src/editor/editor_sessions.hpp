#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace oak {
struct Tab;
}

namespace oak::editor {

struct TabEditor;

// The editors of the open tabs, by tab path (opening a path that is already
// open only activates its tab, so a path names one tab).
class EditorSessions {
 public:
  EditorSessions();
  ~EditorSessions();
  EditorSessions(const EditorSessions&) = delete;
  EditorSessions& operator=(const EditorSessions&) = delete;

  TabEditor& for_path(const std::filesystem::path& path);
  // Forgets the editors of tabs that were closed.
  void retain_only(const std::vector<Tab>& tabs);
  std::size_t size() const { return by_path_.size(); }

  // Height of the editor's scroll area in the last frame; adjusted each
  // frame so the central panel's content just fits its visible height.
  float editor_height = 0.0f;
  int editor_frame = -1;  // the toolkit's frame count when it was last drawn

 private:
  std::map<std::filesystem::path, std::unique_ptr<TabEditor>> by_path_;
};

}  // namespace oak::editor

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

  // Height of the prompt frame in the last frame, so that the editor can
  // leave room for it below.
  float prompt_frame_height = 0.0f;

 private:
  std::map<std::filesystem::path, std::unique_ptr<TabEditor>> by_path_;
};

}  // namespace oak::editor

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "workspace/file_node.hpp"

namespace oak::workspace {

// The trees of the open folders, kept current without walking them on every
// frame: each root is read once, then again only when a watch on its folders
// reports a change, after this program's own changes (invalidate), and
// every few seconds as a safety net. Rereading happens on the cache's own
// thread except where a call below says otherwise; callers always get the
// last finished tree. Thread-safe.
class TreeCache {
 public:
  struct Options {
    // Full reread of every root, for changes no watch can see (a link's
    // target turning into a folder, file systems without notifications).
    std::chrono::milliseconds rescan_interval{2000};
    // How long a burst of changes may gather before the reread.
    std::chrono::milliseconds settle_time{30};
    // Use folder-time polling even where the system notifies.
    bool force_polling = false;
    std::chrono::milliseconds poll_interval{250};
  };

  TreeCache();
  explicit TreeCache(Options options);
  ~TreeCache();
  TreeCache(const TreeCache&) = delete;
  TreeCache& operator=(const TreeCache&) = delete;

  // One tree per element of `roots`, in order (a path given twice gives the
  // same tree twice). Exactly these roots are kept from now on; a root not
  // kept before is read at once on the calling thread.
  std::vector<std::shared_ptr<const FileNode>> trees(const std::vector<std::filesystem::path>& roots);

  // Rereads `root` at once on the calling thread (keeping it from now on).
  void refresh_now(const std::filesystem::path& root);

  // After this program changed `changed` on disk: rereads at once, on the
  // calling thread, every kept root that holds it or lies within it (all
  // roots when none does), so the next trees() shows the change.
  void invalidate(const std::filesystem::path& changed);

  // Called on the cache's thread after a reread produced a tree different
  // from the one it replaces (to ask the window for a frame).
  void set_on_change(std::function<void()> callback);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oak::workspace

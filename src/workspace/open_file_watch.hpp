#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace oak::workspace {

// Notices when the files shown in tabs change on disk: written by another
// program, replaced by a rename, deleted or made again. The folders holding
// them are watched for prompt notice, and the files are checked again every
// `recheck_interval` for what a watch cannot see. A change is a new size,
// modification time or identity of the file, or the file appearing or
// vanishing; whether the content differs is for the caller to read.
// Thread-safe; the checking runs on the watch's own thread.
class OpenFileWatch {
 public:
  struct Options {
    std::chrono::milliseconds recheck_interval{1000};
    // How long a burst of writes may gather before it is reported.
    std::chrono::milliseconds settle_time{50};
    bool force_polling = false;
  };

  OpenFileWatch();
  explicit OpenFileWatch(Options options);
  ~OpenFileWatch();
  OpenFileWatch(const OpenFileWatch&) = delete;
  OpenFileWatch& operator=(const OpenFileWatch&) = delete;

  // Exactly `files` are watched from now on. A file not watched before takes
  // its present state as seen. Cheap when the list is unchanged.
  void watch(const std::vector<std::filesystem::path>& files);

  // The watched files that changed since the last call, each once.
  std::vector<std::filesystem::path> take_changed();

  // Called on the watch's thread when a change is noticed (to ask the window
  // for a frame).
  void set_on_change(std::function<void()> callback);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oak::workspace

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace oak::platform {

// Reports changes to the entries of chosen folders (each folder alone, not
// its subfolders), grouped by a caller's tag. Thread-safe: one thread waits
// while others change what is watched.
class FsWatch {
 public:
  using Tag = std::uint64_t;

  struct Changes {
    std::vector<Tag> tags;  // tags with a changed folder, each once
    bool overflow = false;  // events were lost: anything may have changed
  };

  struct Update {
    std::size_t added = 0;  // folders newly watched by this call
    bool complete = true;   // false: some folders could not be watched
  };

  // What a change is. Polling sees entries only: a file written in place
  // leaves its folder's time alone, so callers that care stat the files.
  enum class Events { entries, entries_and_writes };

  // The system's own notifications where there are any (inotify on Linux),
  // else polling.
  static std::unique_ptr<FsWatch> create(Events events = Events::entries);
  // Compares the folders' times every `interval`; works everywhere.
  static std::unique_ptr<FsWatch> create_polling(std::chrono::milliseconds interval);
#if defined(__linux__)
  // Null when inotify cannot be had.
  static std::unique_ptr<FsWatch> create_inotify(Events events = Events::entries);
#endif

  virtual ~FsWatch() = default;

  // Watches exactly `dirs` for `tag` from now on, replacing what was watched
  // for it. A change made between reading a folder and watching it is not
  // reported, so a caller that sees `added` > 0 should read those folders
  // once more.
  virtual Update watch(Tag tag, const std::vector<std::filesystem::path>& dirs) = 0;
  virtual void unwatch(Tag tag) = 0;

  // Waits up to `timeout` for changes or for wake(); returns what changed
  // since the last call (possibly nothing).
  virtual Changes wait(std::chrono::milliseconds timeout) = 0;
  virtual void wake() = 0;
};

}  // namespace oak::platform

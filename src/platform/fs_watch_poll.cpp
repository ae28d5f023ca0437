// Change detection by comparing folder times: a folder's modification time
// moves whenever an entry is added, removed or renamed in it. Serves systems
// without a notification interface and stands in when one cannot be had.
#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/fs_watch.hpp"

namespace oak::platform {

namespace {

// What is compared to notice a change in one folder. Device and inode reveal another folder put
// under the same name, and a missing folder has the default value, so vanishing and appearing both
// count as changes.
struct Stamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  timespec modified{};
  timespec changed{};

  static Stamp of(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return {};
#if defined(__APPLE__)
    return {true, st.st_dev, st.st_ino, st.st_mode, st.st_mtimespec, st.st_ctimespec};
#else
    return {true, st.st_dev, st.st_ino, st.st_mode, st.st_mtim, st.st_ctim};
#endif
  }

  bool operator==(const Stamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && mode == o.mode &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// Keeps one stamp per tag and folder and reports the tags whose stamps differ from a new look at
// the disk. wait() drives the looks; the mutex guards the stamps and the wake flag.
class PollingWatch final : public FsWatch {
 public:
  explicit PollingWatch(std::chrono::milliseconds interval) : interval_(interval) {}

  Update watch(Tag tag, const std::vector<std::filesystem::path>& dirs) override {
    std::map<std::string, Stamp> fresh;
    Update update;
    std::lock_guard lock(mutex_);
    auto& mine = stamps_[tag];
    for (const auto& dir : dirs) {
      auto known = mine.find(dir.native());
      if (known != mine.end()) {
        // Carrying the old stamp over preserves a change that has happened but is not yet
        // reported; a new stamp here would hide it.
        fresh.insert(*known);
      } else {
        fresh.emplace(dir.native(), Stamp::of(dir.native()));
        ++update.added;
      }
    }
    mine = std::move(fresh);
    return update;
  }

  void unwatch(Tag tag) override {
    std::lock_guard lock(mutex_);
    stamps_.erase(tag);
  }

  Changes wait(std::chrono::milliseconds timeout) override {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // With a 600 ms timeout and a 250 ms interval the looks come after about 250, 500 and 600
        // ms; a zero timeout looks at once.
        const auto until = std::min(deadline, std::chrono::steady_clock::now() + interval_);
        if (cv_.wait_until(lock, until, [&] { return woken_; })) {
          // The wait that a wake ends clears the flag and takes no look; the old stamps stay, so
          // the next wait can still find the changes.
          woken_ = false;
          return {};
        }
      }
      Changes changes = poll_once();
      if (!changes.tags.empty() || std::chrono::steady_clock::now() >= deadline) return changes;
    }
  }

  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }

 private:
  Changes poll_once() {
    std::map<Tag, std::map<std::string, Stamp>> snapshot;
    {
      std::lock_guard lock(mutex_);
      // Working on a copy leaves the lock free during the stat calls, so watch() and wake() need
      // not wait for a slow disk.
      snapshot = stamps_;
    }
    std::set<Tag> changed;
    for (auto& [tag, dirs] : snapshot) {
      for (auto& [dir, stamp] : dirs) {
        const Stamp now = Stamp::of(dir);
        if (now == stamp) continue;
        changed.insert(tag);
        stamp = now;
      }
    }
    if (changed.empty()) return {};
    std::lock_guard lock(mutex_);
    for (const Tag tag : changed) {
      auto current = stamps_.find(tag);
      // New stamps go only to tags and folders still watched, so an unwatch() made during the look
      // is not undone.
      if (current == stamps_.end()) continue;
      for (auto& [dir, stamp] : current->second) {
        auto seen = snapshot[tag].find(dir);
        if (seen != snapshot[tag].end()) stamp = seen->second;
      }
    }
    return {std::vector<Tag>(changed.begin(), changed.end()), false};
  }

  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::map<Tag, std::map<std::string, Stamp>> stamps_;
};

}  // namespace

std::unique_ptr<FsWatch> FsWatch::create_polling(std::chrono::milliseconds interval) {
  return std::make_unique<PollingWatch>(interval);
}

}  // namespace oak::platform

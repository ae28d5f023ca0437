/*
 * Turns inotify events into the tags whose folders changed. watch() and unwatch() keep two maps in
 * step, from each tag's folders to kernel watches and from each kernel watch back to its users;
 * wait() polls the inotify descriptor and looks up each event's watch to find the tags. One mutex
 * guards the maps but is not held while polling, so folders can be changed during a wait. An
 * eventfd polled alongside lets wake() end the wait early.
 */
#if defined(__linux__)

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/fs_watch.hpp"

namespace oak::platform {

namespace {

// IN_ONLYDIR makes adding a watch fail with ENOTDIR for a path that is not a folder, an error
// watch() tolerates.
constexpr std::uint32_t kEntryMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
constexpr std::uint32_t kWriteMask = IN_MODIFY | IN_CLOSE_WRITE;

class InotifyWatch final : public FsWatch {
 public:
  InotifyWatch(int inotify_fd, int wake_fd, std::uint32_t mask)
      : inotify_fd_(inotify_fd), wake_fd_(wake_fd), mask_(mask) {}

  ~InotifyWatch() override {
    ::close(inotify_fd_);
    ::close(wake_fd_);
  }

  Update watch(Tag tag, const std::vector<std::filesystem::path>& dirs) override {
    std::lock_guard lock(mutex_);
    Update update;
    auto& mine = by_tag_[tag];
    std::set<std::string> wanted;
    for (const auto& dir : dirs) wanted.insert(dir.native());
    for (auto it = mine.begin(); it != mine.end();) {
      if (wanted.count(it->first)) {
        ++it;
      } else {
        // The release comes before the erase because it is handed a reference to the key stored in
        // this entry.
        release(it->second, tag, it->first);
        it = mine.erase(it);
      }
    }
    for (const auto& dir : wanted) {
      if (mine.count(dir)) continue;
      const int wd = ::inotify_add_watch(inotify_fd_, dir.c_str(), mask_);
      if (wd < 0) {
        // A folder that is gone already shows in its parent's events.
        if (errno != ENOENT && errno != ENOTDIR) update.complete = false;
        continue;
      }
      mine.emplace(dir, wd);
      // The kernel gives the same number for the same folder, so tags watching it share one entry:
      // with watch 1 used by tags 7 and 8, dropping 7 leaves 8 its events, and dropping 8 as well
      // removes the watch.
      by_wd_[wd].emplace(tag, dir);
      ++update.added;
    }
    return update;
  }

  void unwatch(Tag tag) override {
    std::lock_guard lock(mutex_);
    auto found = by_tag_.find(tag);
    if (found == by_tag_.end()) return;
    for (const auto& [dir, wd] : found->second) release(wd, tag, dir);
    by_tag_.erase(found);
  }

  Changes wait(std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::max<std::int64_t>(0, timeout.count())));
    Changes changes;
    if (ready <= 0) return changes;
    if (fds[1].revents & POLLIN) {
      // Reading sets the eventfd counter back to zero, so several wakes before this point end a
      // single wait. A wake sent while nobody waits stays counted and ends the next one.
      std::uint64_t count = 0;
      [[maybe_unused]] auto n = ::read(wake_fd_, &count, sizeof count);
    }
    if (fds[0].revents & POLLIN) drain(changes);
    return changes;
  }

  void wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  }

 private:
  // Drops one use of `wd`; the kernel watch goes with the last one. Two
  // paths can share a watch when a folder was renamed in between.
  void release(int wd, Tag tag, const std::string& dir) {
    auto users = by_wd_.find(wd);
    if (users == by_wd_.end()) return;
    users->second.erase({tag, dir});
    if (users->second.empty()) {
      // The entry goes before the kernel watch, so the IN_IGNORED event that the removal queues
      // finds no users in drain() and reports nothing.
      by_wd_.erase(users);
      ::inotify_rm_watch(inotify_fd_, wd);
    }
  }

  void drain(Changes& changes) {
    alignas(inotify_event) char buffer[64 * 1024];
    std::set<Tag> tags;
    std::lock_guard lock(mutex_);
    for (;;) {
      const ssize_t length = ::read(inotify_fd_, buffer, sizeof buffer);
      // The descriptor is non-blocking, so the read fails once the queue is empty, and that ends
      // the loop.
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          changes.overflow = true;
          continue;
        }
        auto users = by_wd_.find(event->wd);
        if (users == by_wd_.end()) continue;
        for (const auto& [tag, dir] : users->second) tags.insert(tag);
        if (event->mask & IN_IGNORED) {
          // The folder is gone (or moved off the file system): forget it so
          // that a folder made again under the same name is watched anew.
          for (const auto& [tag, dir] : users->second) by_tag_[tag].erase(dir);
          by_wd_.erase(users);
        }
      }
    }
    changes.tags.assign(tags.begin(), tags.end());
  }

  const int inotify_fd_;
  const int wake_fd_;
  const std::uint32_t mask_;
  std::mutex mutex_;
  std::map<Tag, std::map<std::string, int>> by_tag_;          // tag → folder → watch
  std::map<int, std::set<std::pair<Tag, std::string>>> by_wd_;  // watch → its users
};

}  // namespace

std::unique_ptr<FsWatch> FsWatch::create_inotify(Events events) {
  const int inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return nullptr;
  const int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    ::close(inotify_fd);
    return nullptr;
  }
  const std::uint32_t mask = events == Events::entries_and_writes ? kEntryMask | kWriteMask : kEntryMask;
  return std::make_unique<InotifyWatch>(inotify_fd, wake_fd, mask);
}

}  // namespace oak::platform

#endif  // __linux__

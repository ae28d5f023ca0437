#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "workspace/backup_store.hpp"

namespace oak {
struct Tab;
}  // namespace oak

namespace oak::workspace {

// Hot exit: the text of every tab with unsaved edits is backed up once its
// edits have rested for `delay`, so that a crash or a kill loses nothing;
// the backup goes when the tab is saved, reverted or closed, and all of
// them go when this object does (a clean close: a crash or a kill never
// gets that far). The writing happens on a thread of its own, in order.
// With an empty backups folder nothing is kept.
class HotExit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HotExit(std::filesystem::path backups_root = {},
                   std::chrono::milliseconds delay = std::chrono::seconds(2));
  ~HotExit();
  HotExit(const HotExit&) = delete;
  HotExit& operator=(const HotExit&) = delete;

  // Once a frame. `change_mark` tells whether a tab's text changed since
  // the last call (it must differ whenever the text does). Gives the time
  // at which the next backup falls due, if one waits, so that a frame can
  // be asked for then.
  std::optional<Clock::time_point> tick(const std::vector<Tab>& tabs,
                                        const std::function<std::uint64_t(const Tab&)>& change_mark,
                                        Clock::time_point now);

  // Backups of runs that ended without a clean close, found by
  // look_for_left_backups() and waiting for the user's answer.
  std::vector<LeftBackups> left;
  void look_for_left_backups();

  // Waits until every backup asked for so far is on disk (for tests and
  // before a deliberate exit).
  void flush();

  // The last backup that failed, for the status line; taken once.
  std::optional<std::string> take_failure();

 private:
  struct Watched {
    std::uint64_t mark = 0;
    Clock::time_point changed_at;
    bool backed_up = false;  // a backup of the present text exists
  };
  void post(std::function<void(BackupStore&)> job);
  void run();

  const std::filesystem::path root_;
  const std::chrono::milliseconds delay_;
  std::map<std::uint64_t, Watched> watched_;  // by tab id; GUI thread only

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void(BackupStore&)>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<std::string> failure_;
  std::unique_ptr<BackupStore> store_;
  std::thread worker_;
};

}  // namespace oak::workspace

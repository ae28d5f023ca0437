/*
 * Decides on the calling thread which tabs need a backup and lets one worker thread do the writing
 * and removing. tick compares the tabs with the watched entries and posts jobs; run takes them
 * from the queue in order and passes each the store it owns. The mutex guards the queue, the flags
 * and the last failure, while one condition variable wakes both the worker and flush.
 */
#include "workspace/hot_exit.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "editor/tab.hpp"

namespace oak::workspace {

HotExit::HotExit(std::filesystem::path backups_root, std::chrono::milliseconds delay)
    : root_(std::move(backups_root)), delay_(delay) {
  if (!root_.empty()) worker_ = std::thread([this] { run(); });
}

HotExit::~HotExit() {
  if (!worker_.joinable()) return;
  // Queued before stopping_ is set, so it runs after the writes still waiting; run returns only
  // once the queue is empty.
  post([](BackupStore& store) { store.remove_all(); });
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

void HotExit::post(std::function<void(BackupStore&)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
}

void HotExit::run() {
  BackupStore store(root_);
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything is done
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    // The lock is released because a backup job takes the same mutex to record a failure, and
    // posting need not wait for the disk. busy_ tells flush that a job is still out.
    job(store);
    lock.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

void HotExit::flush() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

std::optional<std::string> HotExit::take_failure() {
  std::lock_guard lock(mutex_);
  return std::exchange(failure_, std::nullopt);
}

std::optional<HotExit::Clock::time_point> HotExit::tick(
    const std::vector<Tab>& tabs, const std::function<std::uint64_t(const Tab&)>& change_mark,
    Clock::time_point now) {
  if (root_.empty()) return std::nullopt;
  std::optional<Clock::time_point> next;
  std::set<std::uint64_t> open;
  for (const Tab& tab : tabs) {
    open.insert(tab.id);
    auto found = watched_.find(tab.id);
    if (!tab.dirty()) {
      if (found == watched_.end()) continue;
      if (found->second.backed_up) post([id = tab.id](BackupStore& store) { store.remove(id); });
      watched_.erase(found);
      continue;
    }
    const std::uint64_t mark = change_mark(tab);
    if (found == watched_.end()) {
      found = watched_.emplace(tab.id, Watched{mark, now, false}).first;
    } else if (found->second.mark != mark) {
      // A new mark restarts the wait: with a two second delay, edits seen at 0 s and 1.5 s give a
      // backup due at 3.5 s.
      found->second = Watched{mark, now, false};
    }
    Watched& w = found->second;
    if (w.backed_up) continue;
    const auto due = w.changed_at + delay_;
    if (now < due) {
      next = next ? std::min(*next, due) : due;
      continue;
    }
    w.backed_up = true;
    // Path and text are copied, since the tab may change or close before the worker gets here.
    post([this, id = tab.id, path = tab.path, text = tab.text](BackupStore& store) {
      if (Status written = store.write(id, path, text); !written) {
        std::lock_guard lock(mutex_);
        failure_ = "❌ Could not back up unsaved edits of " + path.string() + ": " + written.error().message;
      }
    });
  }
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (open.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.backed_up) post([id = it->first](BackupStore& store) { store.remove(id); });
    it = watched_.erase(it);
  }
  return next;
}

void HotExit::look_for_left_backups() {
  if (root_.empty()) return;
  left = BackupStore::left_behind(root_);
}

}  // namespace oak::workspace

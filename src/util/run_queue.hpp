#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace oak {

// Work that must happen on the GUI thread, handed over by workers. The GUI
// drains it once per frame, so results land between frames and nothing a
// frame reads changes under it.
class RunQueue {
 public:
  // Any thread.
  void queue(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }

  // The GUI thread, once per frame: runs what was queued, oldest first. A
  // task queued while this runs waits for the next drain.
  void run() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      due.swap(tasks_);
    }
    for (auto& task : due) task();
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace oak

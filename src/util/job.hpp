#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "util/gui_context.hpp"
#include "util/run_queue.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// The GUI's handle on one piece of background work: ask it to stop, see
// whether it has finished, read what came of it.
class JobHandle {
 public:
  // Asks the work to end soon; it sees the request through its stop token
  // (and any std::stop_callback it registered, e.g. to end a process).
  void stop() { stop_.request_stop(); }
  bool stop_requested() const { return stop_.stop_requested(); }
  // True once the work has returned and its outcome is stored.
  bool finished() const { return finished_.load(); }
  std::stop_token token() const { return stop_.get_token(); }

 protected:
  std::stop_source stop_;
  std::atomic<bool> finished_{false};

 private:
  friend class JobRunner;
  // Set once the outcome is queued for the GUI and `busy` cleared, after
  // finished(): until then a drained queue may still lack the outcome.
  std::atomic<bool> handed_over_{false};
};

template <class Outcome>
class Job : public JobHandle {
 public:
  // Unset until finished().
  std::optional<Outcome> outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
  }

  void finish(Outcome outcome) {
    {
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
    }
    finished_.store(true);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Outcome> outcome_;
};

// Starts background work on threads it owns and joins: its destructor asks
// every running job to stop and waits for each (so no worker outlives the
// state it writes to). Each job runs `work(stop_token)` on its own thread;
// its outcome is stored in the job, `then(outcome)` is queued for the GUI
// thread, `busy` (when given) is cleared, then a frame is asked for.
class JobRunner {
 public:
  JobRunner(RunQueue& results, GuiContextHandle repaint = {}) : results_(results), repaint_(std::move(repaint)) {}
  ~JobRunner() { stop_and_join(); }
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // The context whose frames finished jobs ask for (the window's, once it exists).
  void set_repaint(GuiContextHandle repaint) {
    std::lock_guard lock(repaint_mutex_);
    repaint_ = std::move(repaint);
  }

  struct Options {
    // Set while the job runs: the window's "something is running" flag.
    std::optional<SharedCell<bool>> busy;
  };

  // Errors are values: `work` returns its outcome (a failure included) and
  // must not throw; a thread that cannot start yields `on_no_thread()`.
  template <class Outcome>
  std::shared_ptr<Job<Outcome>> start(std::function<Outcome(std::stop_token)> work,
                                      std::function<void(const Outcome&)> then, Options options,
                                      std::function<Outcome()> on_no_thread) {
    reap();
    auto job = std::make_shared<Job<Outcome>>();
    if (options.busy) options.busy->set(true);
    auto body = [this, job, work = std::move(work), then = std::move(then), busy = options.busy] {
      Outcome outcome = work(job->token());
      deliver(job, std::move(outcome), then, busy);
    };
    std::lock_guard lock(mutex_);
    try {
      threads_.emplace_back(job, std::thread(std::move(body)));
    } catch (const std::system_error&) {
      deliver(job, on_no_thread(), then, options.busy);
    }
    return job;
  }

  // Every job asked to stop; returns once all their threads have ended.
  void stop_and_join() {
    std::list<Entry> all;
    {
      std::lock_guard lock(mutex_);
      for (auto& entry : threads_) entry.job->stop();
      all.swap(threads_);
    }
    for (auto& entry : all)
      if (entry.thread.joinable()) entry.thread.join();
  }

  // Jobs started whose outcome has not yet been handed over: once this is
  // 0, a drain of the queue runs every `then`.
  std::size_t running() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& entry : threads_) n += entry.job->handed_over_.load() ? 0 : 1;
    return n;
  }

 private:
  struct Entry {
    Entry(std::shared_ptr<JobHandle> j, std::thread t) : job(std::move(j)), thread(std::move(t)) {}
    std::shared_ptr<JobHandle> job;
    std::thread thread;
  };

  template <class Outcome>
  void deliver(const std::shared_ptr<Job<Outcome>>& job, Outcome outcome,
               const std::function<void(const Outcome&)>& then, const std::optional<SharedCell<bool>>& busy) {
    job->finish(std::move(outcome));
    // Queued before `busy` clears: whoever sees the flag drop and drains the
    // queue is sure to get this result too.
    if (then) results_.queue([job, then] { then(*job->outcome()); });
    if (busy) busy->set(false);
    job->handed_over_.store(true);
    GuiContextHandle repaint;
    {
      std::lock_guard lock(repaint_mutex_);
      repaint = repaint_;
    }
    if (repaint) repaint->request_repaint();
  }

  // Joins the threads of finished jobs, so a long session keeps no dead ones.
  void reap() {
    std::list<Entry> done;
    {
      std::lock_guard lock(mutex_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        auto next = std::next(it);
        if (it->job->finished()) done.splice(done.end(), threads_, it);
        it = next;
      }
    }
    for (auto& entry : done) entry.thread.join();
  }

  RunQueue& results_;
  mutable std::mutex mutex_;
  std::list<Entry> threads_;
  std::mutex repaint_mutex_;
  GuiContextHandle repaint_;
};

}  // namespace oak

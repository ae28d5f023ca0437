/*
 * Runs JobRunner with real worker threads and checks the order in which a job's end becomes
 * visible: outcome stored, result queued on the RunQueue, busy flag cleared, running() lowered.
 * The test thread plays the GUI by calling queue.run() and follows the workers by polling through
 * eventually(). A gate, an atomic flag or the stop token holds the work back where a state in
 * between has to be seen. The queue is declared before the runner in each test, so it outlives the
 * workers that post to it.
 */
#include "util/job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oak {
namespace {

using namespace std::chrono_literals;

// Waits for a condition another thread makes true, with a generous deadline.
template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    // The deadline is looked at only after done() has failed, so done() runs at least once and a
    // condition that already holds costs no sleep.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(JobRunner, TheOutcomeIsStoredAndReachesTheGuiOnlyWhenTheQueueIsDrained) {
  RunQueue queue;
  JobRunner jobs(queue);
  // Needs no lock: the callback that fills it runs inside queue.run(), on this thread, not on the
  // worker.
  std::vector<std::string> seen;
  auto job = jobs.start<std::string>([](std::stop_token) { return std::string("built"); },
                                     [&](const std::string& outcome) { seen.push_back(outcome); }, {}, [] {
                                       return std::string("no thread");
                                     });
  // finished() comes a moment before the result is queued; running() counts
  // the job until it is.
  ASSERT_TRUE(eventually([&] { return jobs.running() == 0; }));
  EXPECT_TRUE(job->finished());
  EXPECT_EQ(job->outcome(), "built");
  EXPECT_TRUE(seen.empty()) << "nothing runs on the worker's behalf before the GUI drains its queue";
  queue.run();
  EXPECT_EQ(seen, std::vector<std::string>{"built"});
  queue.run();
  EXPECT_EQ(seen.size(), 1u) << "a result is handed over once";
}

TEST(JobRunner, BusyIsSetWhileTheJobRunsAndClearedWhenItsOutcomeIsIn) {
  RunQueue queue;
  JobRunner jobs(queue);
  SharedCell<bool> busy{false};
  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  bool open = false;
  auto job = jobs.start<int>(
      [&](std::stop_token) {
        std::unique_lock lock(gate_mutex);
        // The predicate covers a gate opened before the worker gets here, when the notification
        // would otherwise be missed, and spurious wake-ups too.
        gate_cv.wait(lock, [&] { return open; });
        return 7;
      },
      {}, {.busy = busy}, [] { return -1; });
  // The gate is still shut, so neither check can race with the job's end. Busy has to be set by
  // the time start() returns, not when the worker gets going.
  EXPECT_TRUE(busy.get());
  EXPECT_FALSE(job->finished());
  {
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate_cv.notify_all();
  ASSERT_TRUE(eventually([&] { return !busy.get(); }));
  EXPECT_TRUE(job->finished()) << "busy is cleared only after the outcome is stored";
  EXPECT_EQ(job->outcome(), 7);
}

// Holding busy's lock keeps the worker from clearing it; its result must
// already be queued (or be queued while it waits), never queued only after.
TEST(JobRunner, TheResultIsQueuedBeforeBusyClears) {
  RunQueue queue;
  JobRunner jobs(queue);
  SharedCell<bool> busy{false};
  auto job = jobs.start<int>([](std::stop_token) { return 3; }, [](const int&) {}, {.busy = busy}, [] { return 0; });
  ASSERT_TRUE(eventually([&] { return job->finished(); }));
  // A runner that cleared busy first could block on this lock with the queue still empty; the
  // inner wait would then run out its 20 seconds and give false.
  const bool queued_while_busy_held = busy.with([&](bool&) { return eventually([&] { return !queue.empty(); }); });
  EXPECT_TRUE(queued_while_busy_held);
  ASSERT_TRUE(eventually([&] { return !busy.get(); }));
}

// What a caller about to drain the queue waits on: running() drops only
// once the outcome is queued and busy is clear, never at finished() alone.
TEST(JobRunner, AJobCountsAsRunningUntilItsOutcomeIsHandedOver) {
  RunQueue queue;
  JobRunner jobs(queue);
  SharedCell<bool> busy{false};
  std::atomic<bool> open{false};
  auto job = jobs.start<int>(
      [&](std::stop_token) {
        while (!open) std::this_thread::sleep_for(1ms);
        return 5;
      },
      [](const int&) {}, {.busy = busy}, [] { return 0; });
  // Holding busy's lock stops the worker between queueing and clearing it.
  const std::size_t running_while_held = busy.with([&](bool&) {
    // The work is let go only with the lock already held, so the worker cannot slip past the
    // clearing of busy before running() is read.
    open = true;
    EXPECT_TRUE(eventually([&] { return job->finished() && !queue.empty(); }));
    return jobs.running();
  });
  EXPECT_EQ(running_while_held, 1u);
  EXPECT_TRUE(eventually([&] { return jobs.running() == 0; }));
  // Needs no wait of its own, because busy is cleared before running() drops to 0.
  EXPECT_FALSE(busy.get());
}

TEST(JobRunner, StopReachesTheWorkThroughItsTokenAndItsCallbacks) {
  RunQueue queue;
  JobRunner jobs(queue);
  std::atomic<bool> callback_ran{false};
  auto job = jobs.start<std::string>(
      [&](std::stop_token token) {
        // std::stop_callback runs its function on the thread that asks for the stop, or at once on
        // the worker if the stop came first, hence the atomic flag.
        std::stop_callback on_stop(token, [&] { callback_ran = true; });
        while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
        return std::string("stopped");
      },
      {}, {}, [] { return std::string(); });
  EXPECT_FALSE(job->stop_requested());
  job->stop();
  ASSERT_TRUE(eventually([&] { return job->finished(); }));
  EXPECT_TRUE(callback_ran);
  EXPECT_EQ(job->outcome(), "stopped");
}

TEST(JobRunner, ItsEndStopsEveryRunningJobAndWaitsForItsThread) {
  RunQueue queue;
  std::atomic<int> ended{0};
  // Kept outside the block so that the jobs can still be asked once the runner is gone.
  std::shared_ptr<Job<int>> first, second;
  {
    JobRunner jobs(queue);
    const auto until_stopped = [&](std::stop_token token) {
      while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(20ms);  // still working when asked to stop
      // Counted as the last step of the work, so a runner that only asked for the stop without
      // waiting would be caught with a count below 2.
      ++ended;
      return 1;
    };
    first = jobs.start<int>(until_stopped, {}, {}, [] { return 0; });
    second = jobs.start<int>(until_stopped, {}, {}, [] { return 0; });
    // Exact without waiting, since neither job can end before it is told to stop.
    EXPECT_EQ(jobs.running(), 2u);
  }
  EXPECT_EQ(ended.load(), 2) << "the runner returned before its workers had ended";
  EXPECT_TRUE(first->finished());
  EXPECT_TRUE(second->finished());
}

TEST(JobRunner, FinishedJobsAskForAFrame) {
  RunQueue queue;
  auto gui = std::make_shared<GuiContext>();
  JobRunner jobs(queue, gui);
  auto job = jobs.start<int>([](std::stop_token) { return 1; }, {}, {}, [] { return 0; });
  // The queue is never drained here, so the request has to come from the job's end itself.
  EXPECT_TRUE(eventually([&] { return gui->take_repaint_request(); }));
  EXPECT_TRUE(job->finished()) << "the frame is asked for once the outcome is in";
}

}  // namespace
}  // namespace oak

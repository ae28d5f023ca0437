/*
 * Detects file changes by comparing stamps, with folder notices serving only to prompt an early
 * check. The worker in run() waits for a notice or the recheck time, then check_all() compares
 * each file with its remembered stamp and collects the differing paths in `changed`. watch()
 * replaces the set of files from the caller's side, and take_changed() empties the collection. The
 * Impl's mutex guards all that the two sides share, and is released while files are examined.
 */
#include "workspace/open_file_watch.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/fs_watch.hpp"
#include "util/file_stamp.hpp"
#include "workspace/path_parts.hpp"

namespace oak::workspace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// All folders go under one tag, because any notice leads to a check of every file.
constexpr platform::FsWatch::Tag kFolders = 1;

using Stamp = FileStamp;

std::vector<fs::path> folders_of(const std::vector<fs::path>& files) {
  std::set<fs::path> folders;
  for (const fs::path& file : files) {
    const auto parent = parent_of(file);
    // A bare name like "a.txt" has an empty parent, which stands for the current folder. The set
    // leaves one entry per folder however many files share it.
    folders.insert(!parent || parent->empty() ? fs::path(".") : *parent);
  }
  return {folders.begin(), folders.end()};
}

}  // namespace

struct OpenFileWatch::Impl {
  explicit Impl(Options opts)
      : options(opts),
        watch(opts.force_polling
                  ? platform::FsWatch::create_polling(opts.recheck_interval)
                  : platform::FsWatch::create(platform::FsWatch::Events::entries_and_writes)) {
    // Started in the constructor body, when every member that run() uses has been initialised.
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    // Set before the wake, so that the worker finds it true when its wait returns and join() can
    // finish.
    stop.store(true);
    watch->wake();
    worker.join();
  }

  void run() {
    auto next_check = Clock::now() + options.recheck_interval;
    while (!stop.load()) {
      const auto wait_for = std::chrono::duration_cast<std::chrono::milliseconds>(next_check - Clock::now());
      // Once the recheck time has passed the difference is negative, so it is raised to zero.
      const auto changes = watch->wait(std::max(wait_for, std::chrono::milliseconds(0)));
      if (stop.load()) break;
      const bool noticed = !changes.tags.empty() || changes.overflow;
      // A wait that ends early with nothing to report goes back to waiting for the time left.
      if (!noticed && Clock::now() < next_check) continue;
      // A program writing a file in several pieces is reported once.
      if (noticed) std::this_thread::sleep_for(options.settle_time);
      check_all();
      next_check = Clock::now() + options.recheck_interval;
    }
  }

  // Stats every file outside the lock, so a slow file system never holds up
  // the GUI thread's watch().
  void check_all() {
    std::map<fs::path, Stamp> seen;
    {
      std::lock_guard lock(mutex);
      seen = stamps;
    }
    std::vector<std::pair<fs::path, Stamp>> fresh;
    for (const auto& [file, stamp] : seen)
      if (Stamp now = Stamp::of(file); !(now == stamp)) fresh.emplace_back(file, now);
    if (fresh.empty()) return;
    std::function<void()> notify;
    {
      std::lock_guard lock(mutex);
      for (auto& [file, now] : fresh) {
        auto kept = stamps.find(file);
        if (kept == stamps.end()) continue;  // no longer watched
        // The new stamp becomes the reference, so one change is reported once and not at each
        // recheck.
        kept->second = now;
        changed.insert(file);
      }
      notify = on_change;
    }
    // Called without the lock, so the callback may itself call take_changed() or watch().
    if (notify) notify();
  }

  const Options options;
  std::unique_ptr<platform::FsWatch> watch;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<fs::path> files;        // as last given to watch()
  std::map<fs::path, Stamp> stamps;   // what each file was when last seen
  std::set<fs::path> changed;         // not yet taken
  std::function<void()> on_change;
  std::thread worker;
};

OpenFileWatch::OpenFileWatch() : OpenFileWatch(Options{}) {}
OpenFileWatch::OpenFileWatch(Options options) : impl_(std::make_unique<Impl>(options)) {}
OpenFileWatch::~OpenFileWatch() = default;

void OpenFileWatch::watch(const std::vector<fs::path>& files) {
  {
    std::lock_guard lock(impl_->mutex);
    // The order counts too: the same files in another order go through the full update.
    if (files == impl_->files) return;
  }
  std::map<fs::path, Stamp> next;
  {
    std::lock_guard lock(impl_->mutex);
    // Files already watched keep their old stamp; a fresh one would hide a change the worker has
    // not noticed yet.
    for (const fs::path& file : files)
      if (auto known = impl_->stamps.find(file); known != impl_->stamps.end()) next.insert(*known);
  }
  for (const fs::path& file : files)
    if (!next.count(file)) next.emplace(file, Stamp::of(file));
  {
    std::lock_guard lock(impl_->mutex);
    impl_->files = files;
    impl_->stamps = std::move(next);
    // Changes not yet taken are dropped for files that left the list.
    for (auto it = impl_->changed.begin(); it != impl_->changed.end();)
      it = impl_->stamps.count(*it) ? std::next(it) : impl_->changed.erase(it);
  }
  impl_->watch->watch(kFolders, folders_of(files));
}

std::vector<fs::path> OpenFileWatch::take_changed() {
  std::lock_guard lock(impl_->mutex);
  std::vector<fs::path> taken(impl_->changed.begin(), impl_->changed.end());
  impl_->changed.clear();
  return taken;
}

void OpenFileWatch::set_on_change(std::function<void()> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->on_change = std::move(callback);
}

}  // namespace oak::workspace

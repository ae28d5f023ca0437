#include "workspace/open_file_watch.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/fs_watch.hpp"
#include "util/file_io.hpp"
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
      const auto changes = watch->wait(std::max(wait_for, std::chrono::milliseconds(0)));
      if (stop.load()) break;
      const bool noticed = !changes.tags.empty() || changes.overflow;
      if (!noticed && Clock::now() < next_check) continue;
      // A program writing a file in several pieces is reported once.
      if (noticed) std::this_thread::sleep_for(options.settle_time);
      check_all(noticed);
      next_check = Clock::now() + options.recheck_interval;
    }
  }

  // Stats every file outside the lock, so a slow file system never holds up
  // the GUI thread's watch(). After a reported write, a file whose size and
  // time still match (the time set back, say) is told by its content.
  void check_all(bool noticed) {
    std::map<fs::path, Stamp> seen;
    {
      std::lock_guard lock(mutex);
      seen = stamps;
    }
    std::vector<std::pair<fs::path, Stamp>> fresh;
    for (const auto& [file, stamp] : seen) {
      Stamp now = Stamp::of(file);
      const bool rewritten = noticed && now == stamp && content_changed(file);
      if (!(now == stamp) || rewritten) {
        fresh.emplace_back(file, now);
        if (!rewritten) remember_content(file);
      }
    }
    for (auto it = hashes.begin(); it != hashes.end();) it = seen.count(it->first) ? std::next(it) : hashes.erase(it);
    if (fresh.empty()) return;
    std::function<void()> notify;
    {
      std::lock_guard lock(mutex);
      for (auto& [file, now] : fresh) {
        auto kept = stamps.find(file);
        if (kept == stamps.end()) continue;  // no longer watched
        kept->second = now;
        changed.insert(file);
      }
      notify = on_change;
    }
    if (notify) notify();
  }

  std::optional<std::size_t> content_hash(const fs::path& file) {
    const auto read = read_regular_file(file, kMaxHashedBytes);
    if (!read || read->more) return std::nullopt;
    return std::hash<std::string_view>{}(read->bytes);
  }

  void remember_content(const fs::path& file) {
    if (auto now = content_hash(file)) {
      hashes[file] = *now;
    } else {
      hashes.erase(file);
    }
  }

  // Whether `file`'s content differs from when it was last hashed. A file not
  // hashed yet counts as changed: the reader compares the text anyway, and
  // a write missed would cost the user's work.
  bool content_changed(const fs::path& file) {
    const auto now = content_hash(file);
    if (!now) return false;
    const auto [kept, fresh] = hashes.try_emplace(file, *now);
    if (fresh) return true;
    if (kept->second == *now) return false;
    kept->second = *now;
    return true;
  }

  // Larger files cannot be open in a tab.
  static constexpr std::uint64_t kMaxHashedBytes = 64ull * 1024 * 1024;

  const Options options;
  std::map<fs::path, std::size_t> hashes;  // the worker's own: content when last hashed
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

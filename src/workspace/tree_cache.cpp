#include "workspace/tree_cache.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/fs_watch.hpp"
#include "workspace/path_parts.hpp"

namespace oak::workspace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Tag = platform::FsWatch::Tag;

namespace {

std::optional<fs::path> existing_ancestor(const fs::path& root) {
  fs::path at = root;
  while (auto parent = parent_of(at)) {
    const fs::path dir = parent->empty() ? fs::path(".") : *parent;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    at = *parent;
  }
  return std::nullopt;
}

}  // namespace

struct TreeCache::Impl {
  struct Entry {
    fs::path root;
    std::shared_ptr<const FileNode> tree;
    std::uint64_t published_seq = 0;  // start number of the reread shown now
  };

  explicit Impl(Options opts)
      : options(opts),
        watch(opts.force_polling ? platform::FsWatch::create_polling(opts.poll_interval)
                                 : platform::FsWatch::create()) {
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    stop.store(true);
    watch->wake();
    worker.join();
  }

  // Rereads the root of `tag`; true when the shown tree changed. A reread
  // that started before the one already shown is thrown away, so a slow
  // background pass never hides a change that a quicker one has shown.
  bool reread(Tag tag) {
    std::optional<fs::path> root;
    {
      std::lock_guard lock(mutex);
      if (auto it = entries.find(tag); it != entries.end()) root = it->second.root;
    }
    if (!root) return false;
    const std::uint64_t seq = ++next_seq;
    TreeScan scan = scan_tree(*root, &stop);
    if (stop.load()) return false;
    std::lock_guard lock(mutex);
    auto it = entries.find(tag);
    if (it == entries.end() || seq < it->second.published_seq) return false;
    Entry& entry = it->second;
    entry.published_seq = seq;
    const bool changed = !entry.tree || *entry.tree != scan.tree;
    if (changed) entry.tree = std::make_shared<const FileNode>(std::move(scan.tree));
    // A root that cannot be read yet is watched through the nearest folder
    // above it, so that it shows as soon as it is made.
    if (scan.listed_dirs.empty()) {
      if (auto anchor = existing_ancestor(*root)) scan.listed_dirs.push_back(std::move(*anchor));
    }
    // Watched only after the walk: a change in between is caught by reading
    // newly watched folders once more.
    if (watch->watch(tag, scan.listed_dirs).added > 0) {
      recheck.insert(tag);
      watch->wake();
    }
    return changed;
  }

  std::optional<Tag> find_tag(const fs::path& root) {
    for (const auto& [tag, entry] : entries)
      if (entry.root.native() == root.native()) return tag;
    return std::nullopt;
  }

  Tag keep(const fs::path& root) {
    if (auto tag = find_tag(root)) return *tag;
    const Tag tag = next_tag++;
    entries.emplace(tag, Entry{root, nullptr, 0});
    return tag;
  }

  void run() {
    auto next_rescan = Clock::now() + options.rescan_interval;
    while (!stop.load()) {
      const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next_rescan - Clock::now());
      auto changes = watch->wait(std::max(timeout, std::chrono::milliseconds(0)));
      if (stop.load()) break;
      std::set<Tag> dirty(changes.tags.begin(), changes.tags.end());
      bool overflow = changes.overflow;
      bool all = overflow || Clock::now() >= next_rescan;
      if (!dirty.empty() && !all) {
        // Let a burst settle into one reread, and while changes keep coming
        // (a build writing thousands of files) reread at most a fifth of
        // the time.
        const auto until = std::max(Clock::now() + options.settle_time, last_reread_end + 4 * last_reread_cost);
        while (!stop.load() && Clock::now() < until) {
          auto more = watch->wait(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) +
                                  std::chrono::milliseconds(1));
          dirty.insert(more.tags.begin(), more.tags.end());
          overflow = overflow || more.overflow;
          all = all || overflow;
        }
      }
      std::vector<Tag> work;
      {
        std::lock_guard lock(mutex);
        dirty.insert(recheck.begin(), recheck.end());
        recheck.clear();
        for (const auto& [tag, entry] : entries) {
          if (all) dirty.insert(tag);
          // Lost events may include folders that went away: watch anew.
          if (overflow) watch->unwatch(tag);
        }
        work.assign(dirty.begin(), dirty.end());
      }
      bool changed = false;
      const auto started = Clock::now();
      for (const Tag tag : work) changed = reread(tag) || changed;
      if (!work.empty()) {
        last_reread_end = Clock::now();
        last_reread_cost = last_reread_end - started;
      }
      // The safety net keeps to about 2% of a core however big the trees.
      if (all) next_rescan = Clock::now() + std::max<Clock::duration>(options.rescan_interval, 50 * last_reread_cost);
      if (changed && !stop.load()) notify();
    }
  }

  void notify() {
    std::function<void()> callback;
    {
      std::lock_guard lock(callback_mutex);
      callback = on_change;
    }
    if (callback) callback();
  }

  const Options options;
  std::unique_ptr<platform::FsWatch> watch;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> next_seq{0};
  Clock::time_point last_reread_end{};  // worker thread only
  Clock::duration last_reread_cost{};

  std::mutex mutex;  // guards the fields below; taken before the watch's own lock
  std::map<Tag, Entry> entries;
  std::set<Tag> recheck;
  Tag next_tag = 1;

  std::mutex callback_mutex;
  std::function<void()> on_change;

  std::thread worker;  // last: starts once everything above exists
};

TreeCache::TreeCache() : TreeCache(Options{}) {}

TreeCache::TreeCache(Options options) : impl_(std::make_unique<Impl>(options)) {}

TreeCache::~TreeCache() = default;

std::vector<std::shared_ptr<const FileNode>> TreeCache::trees(const std::vector<fs::path>& roots) {
  std::vector<Tag> tags;
  std::vector<Tag> unread;
  {
    std::lock_guard lock(impl_->mutex);
    std::set<std::string> wanted;
    for (const auto& root : roots) wanted.insert(root.native());
    for (auto it = impl_->entries.begin(); it != impl_->entries.end();) {
      if (wanted.count(it->second.root.native())) {
        ++it;
      } else {
        impl_->watch->unwatch(it->first);
        it = impl_->entries.erase(it);
      }
    }
    for (const auto& root : roots) {
      const Tag tag = impl_->keep(root);
      tags.push_back(tag);
      if (!impl_->entries.at(tag).tree && std::find(unread.begin(), unread.end(), tag) == unread.end())
        unread.push_back(tag);
    }
  }
  for (const Tag tag : unread) impl_->reread(tag);
  std::vector<std::shared_ptr<const FileNode>> out;
  {
    std::lock_guard lock(impl_->mutex);
    for (const Tag tag : tags) {
      auto it = impl_->entries.find(tag);
      out.push_back(it != impl_->entries.end() ? it->second.tree : nullptr);
    }
  }
  // Only when another thread's call dropped the root meanwhile.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!out[i]) out[i] = std::make_shared<const FileNode>(build_tree(roots[i]));
  return out;
}

void TreeCache::refresh_now(const fs::path& root) {
  Tag tag;
  {
    std::lock_guard lock(impl_->mutex);
    tag = impl_->keep(root);
  }
  impl_->reread(tag);
}

void TreeCache::invalidate(const fs::path& changed) {
  std::vector<Tag> hit;
  std::vector<Tag> every;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [tag, entry] : impl_->entries) {
      every.push_back(tag);
      if (is_within(changed, entry.root) || is_within(entry.root, changed)) hit.push_back(tag);
    }
  }
  for (const Tag tag : hit.empty() ? every : hit) impl_->reread(tag);
}

void TreeCache::set_on_change(std::function<void()> callback) {
  std::lock_guard lock(impl_->callback_mutex);
  impl_->on_change = std::move(callback);
}

}  // namespace oak::workspace

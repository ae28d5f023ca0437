#include "workspace/tree_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/workspace_tree.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::all_paths;
using testing::TempDir;
using testing::write_file;

bool holds(const FileNode& tree, const fs::path& p) {
  const auto paths = all_paths(tree);
  return std::find(paths.begin(), paths.end(), p) != paths.end();
}

// Asks for the tree, as the frames of an idle window would, until `p` shows
// or a generous deadline passes.
bool shows_within(TreeCache& cache, const fs::path& root, const fs::path& p, std::chrono::seconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds(*cache.trees({root})[0], p)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

struct Source {
  const char* name;
  TreeCache::Options options;
};

// Each way of noticing a change alone must be enough.
const Source kSources[] = {
    {"SystemWatch", {.rescan_interval = 1h, .settle_time = 30ms}},
    {"FolderTimePolling", {.rescan_interval = 1h, .settle_time = 30ms, .force_polling = true, .poll_interval = 50ms}},
    {"PeriodicRescanOnly",
     {.rescan_interval = 200ms, .settle_time = 30ms, .force_polling = true, .poll_interval = 1h}},
};

class TreeCacheSource : public ::testing::TestWithParam<Source> {};

TEST_P(TreeCacheSource, ExternalChangesShowWithoutAnyCall) {
  TempDir dir;
  write_file(dir / "src/main.rs", "");
  TreeCache cache(GetParam().options);
  std::atomic<int> repaints{0};
  cache.set_on_change([&] { ++repaints; });
  ASSERT_TRUE(holds(*cache.trees({dir.path()})[0], dir / "src/main.rs"));

  write_file(dir / "src/lib.rs", "");
  EXPECT_TRUE(shows_within(cache, dir.path(), dir / "src/lib.rs"));
  EXPECT_GE(repaints.load(), 1);

  // A folder made after the first read is followed too, down to its files.
  fs::create_directory(dir / "src/new");
  ASSERT_TRUE(shows_within(cache, dir.path(), dir / "src/new"));
  write_file(dir / "src/new/deep.rs", "");
  EXPECT_TRUE(shows_within(cache, dir.path(), dir / "src/new/deep.rs"));

  fs::remove(dir / "src/main.rs");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (holds(*cache.trees({dir.path()})[0], dir / "src/main.rs") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(holds(*cache.trees({dir.path()})[0], dir / "src/main.rs"));
}

TEST_P(TreeCacheSource, RootMadeLaterShowsWithoutAnyCall) {
  TempDir dir;
  TreeCache cache(GetParam().options);
  const fs::path root = dir / "Rust_Project";
  EXPECT_TRUE(cache.trees({root})[0]->as_folder()->children.empty());
  write_file(root / "src/main.rs", "");
  EXPECT_TRUE(shows_within(cache, root, root / "src/main.rs"));
}

INSTANTIATE_TEST_SUITE_P(All, TreeCacheSource, ::testing::ValuesIn(kSources),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TreeCache, OwnChangeShowsOnTheNextCallAfterInvalidate) {
  TempDir dir;
  write_file(dir / "a/old.rs", "");
  TreeCache cache;
  cache.trees({dir.path()});
  fs::rename(dir / "a/old.rs", dir / "a/new.rs");
  cache.invalidate(dir / "a/old.rs");
  const auto tree = cache.trees({dir.path()})[0];
  EXPECT_TRUE(holds(*tree, dir / "a/new.rs"));
  EXPECT_FALSE(holds(*tree, dir / "a/old.rs"));

  // A root renamed away shows empty at once as well.
  fs::rename(dir / "a", dir / "b");
  cache.trees({dir / "a"});
  cache.invalidate(dir / "a");
  EXPECT_TRUE(cache.trees({dir / "a"})[0]->as_folder()->children.empty());

  write_file(dir / "b/x.rs", "");
  cache.refresh_now(dir / "b");
  EXPECT_TRUE(holds(*cache.trees({dir / "b"})[0], dir / "b/x.rs"));
}

TEST(TreeCache, FollowsTheListOfRoots) {
  TempDir one;
  TempDir two;
  write_file(one / "1.rs", "");
  write_file(two / "2.rs", "");
  TreeCache cache;
  auto trees = cache.trees({one.path(), two.path(), one.path()});
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0]->path(), one.path());
  EXPECT_EQ(trees[1]->path(), two.path());
  EXPECT_EQ(trees[0], trees[2]);
  EXPECT_TRUE(holds(*trees[1], two / "2.rs"));

  // A root given with a trailing separator is a root of its own, with paths
  // spelled from it.
  const fs::path spelled = one.path().string() + "/";
  EXPECT_EQ(cache.trees({spelled})[0]->path(), spelled);

  // A dropped root is read afresh when it comes back.
  cache.trees({two.path()});
  write_file(one / "later.rs", "");
  EXPECT_TRUE(holds(*cache.trees({two.path(), one.path()})[1], one / "later.rs"));
  EXPECT_TRUE(cache.trees({}).empty());
}

TEST(TreeCache, UnchangedTreeIsServedWithoutRereading) {
  TempDir dir;
  write_file(dir / "a.rs", "");
  TreeCache cache({.rescan_interval = 1h});
  const auto first = cache.trees({dir.path()})[0];
  std::this_thread::sleep_for(100ms);  // let the first check after watching pass
  // The same published tree, not a copy read again.
  EXPECT_EQ(cache.trees({dir.path()})[0], first);
  EXPECT_EQ(cache.trees({dir.path()})[0], first);
}

}  // namespace
}  // namespace oak::workspace

/*
 * These tests run one set of expectations against each folder watcher the platform offers, inotify
 * on Linux and polling everywhere. A test gets a new watcher from its parameter, registers folders
 * under a numeric tag, changes files on disk and waits for that tag to come back. Waits have long
 * limits but end on the first report, so slow machines pass and fast ones lose no time.
 */
#include "platform/fs_watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_dir.hpp"

namespace oak::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// The factory is called inside each test, so no watcher state passes from one test to the next.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<FsWatch>()> make;
};

// Waits (generously) until `tag` is reported.
bool reported(FsWatch& watch, FsWatch::Tag tag) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Short waits let the deadline be checked between batches. Batches without the wanted tag are
    // thrown away.
    const auto changes = watch.wait(200ms);
    if (std::find(changes.tags.begin(), changes.tags.end(), tag) != changes.tags.end()) return true;
  }
  return false;
}

// Drops whatever is still queued, so the next check sees only new changes.
void drain(FsWatch& watch) {
  // Ends after 150ms without a report, which spans several rounds of the 20ms polling watcher. It
  // would not end while changes keep coming.
  while (!watch.wait(150ms).tags.empty()) {
  }
}

class FsWatchKind : public ::testing::TestWithParam<Kind> {};

TEST_P(FsWatchKind, ReportsTheTagOfTheChangedFolderOnly) {
  TempDir dir;
  fs::create_directories(dir / "a/sub");
  fs::create_directories(dir / "b");
  auto watch = GetParam().make();
  ASSERT_NE(watch, nullptr);
  // The count covers newly watched folders only, so repeating the same call for tag 1 below adds
  // 0.
  EXPECT_EQ(watch->watch(1, {dir / "a", dir / "a/sub"}).added, 2u);
  EXPECT_EQ(watch->watch(2, {dir / "b"}).added, 1u);
  EXPECT_EQ(watch->watch(1, {dir / "a", dir / "a/sub"}).added, 0u);

  std::this_thread::sleep_for(20ms);  // folder times can be coarse
  write_file(dir / "a/sub/new.rs", "");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  FsWatch::Changes changes;
  while (changes.tags.empty() && std::chrono::steady_clock::now() < deadline) changes = watch->wait(200ms);
  // Comparing the whole list also proves that tag 2 is absent and that tag 1 is listed once
  // despite its two folders.
  EXPECT_EQ(changes.tags, std::vector<FsWatch::Tag>{1});

  watch->unwatch(1);
  drain(*watch);
  write_file(dir / "b/x.rs", "");
  EXPECT_TRUE(reported(*watch, 2));
}

TEST_P(FsWatchKind, FollowsAFolderRenamedOrMadeAgain) {
  TempDir dir;
  fs::create_directories(dir / "old");
  auto watch = GetParam().make();
  // The parent is watched as well, so that renaming or removing the child is seen as a change.
  watch->watch(7, {dir.path(), dir / "old"});

  // Renamed: the folder keeps being watched under its new name even though
  // the old name is dropped.
  std::this_thread::sleep_for(20ms);
  fs::rename(dir / "old", dir / "new");
  ASSERT_TRUE(reported(*watch, 7));
  watch->watch(7, {dir.path(), dir / "new"});
  drain(*watch);
  write_file(dir / "new/inside.rs", "");
  EXPECT_TRUE(reported(*watch, 7));

  // Removed and made again under the same name: the new folder is watched.
  fs::remove_all(dir / "new");
  ASSERT_TRUE(reported(*watch, 7));
  fs::create_directory(dir / "new");
  drain(*watch);
  // The set is passed again after the folder is recreated, because a watch made for the removed
  // folder does not cover a new one of the same name.
  watch->watch(7, {dir.path(), dir / "new"});
  std::this_thread::sleep_for(20ms);
  write_file(dir / "new/again.rs", "");
  EXPECT_TRUE(reported(*watch, 7));
}

TEST_P(FsWatchKind, WakeEndsAWaitAtOnce) {
  auto watch = GetParam().make();
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    watch->wake();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto changes = watch->wait(60s);
  waker.join();
  // The wake comes after about 50ms; 30s leaves room for a loaded machine yet is well below the
  // 60s timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_TRUE(changes.tags.empty());
}

#if defined(__linux__)
TEST(InotifyWatch, LostEventsAreReportedAsOverflow) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  if (!(limit_file >> limit) || limit > 100000) GTEST_SKIP() << "event queue limit unknown or too large";
  TempDir dir;
  auto watch = FsWatch::create_inotify();
  ASSERT_NE(watch, nullptr);
  watch->watch(3, {dir.path()});
  // Nothing calls wait during the loop, and it makes limit + 1 files, each raising at least one
  // event. Each temporary stream closes at once, so descriptors do not pile up.
  for (long i = 0; i <= limit; ++i) std::ofstream(dir / std::to_string(i));
  EXPECT_TRUE(watch->wait(5s).overflow);
}
#endif

const Kind kKinds[] = {
#if defined(__linux__)
    {"Inotify", [] { return FsWatch::create_inotify(); }},
#endif
    {"Polling", [] { return FsWatch::create_polling(20ms); }},
};

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(All, FsWatchKind, ::testing::ValuesIn(kKinds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace oak::platform

/*
 * Checks that unsaved tabs are backed up to disk once editing rests, and that backups go away when
 * they are no longer needed. tick() gets the tabs, a stamp function and the time, and returns when
 * it next has work, or nothing; flush() comes before a look at the disk, so that handed-over work
 * is done. Time is passed in, so no test has to wait for the delay.
 */
#include "workspace/hot_exit.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/my_app.hpp"
#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = HotExit::Clock;

// The backup files of the one live run under `root`.
std::set<std::string> backup_files(const fs::path& root) {
  // A missing root gives an empty set through the error code. Backups lie one level down, in a
  // folder per run.
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& run : fs::directory_iterator(root, ec))
    for (const auto& file : fs::directory_iterator(run.path()))
      if (file.path().extension() == ".backup") names.insert(file.path().filename().string());
  return names;
}

// The stamp by which tick() notices an edit. Equal lengths look unchanged, so the edits in these
// tests change the length: 1, then 8, then 13 for a.rs.
std::uint64_t by_size(const Tab& tab) { return tab.text.size(); }

TEST(HotExit, BacksUpAfterEditsRestAndDropsTheBackupWhenTheTabIsCleanOrClosed) {
  testing::TempDir dir;
  const fs::path root = dir / "backups";
  std::vector<Tab> tabs{Tab{"a.rs", "a"}, Tab{"b.rs", "b"}};
  for (Tab& tab : tabs) tab.mark_saved();
  const std::string a_id = std::to_string(tabs[0].id) + ".backup";
  const std::string b_id = std::to_string(tabs[1].id) + ".backup";
  const auto t0 = Clock::now();
  {
    HotExit hot(root, 2s);
    EXPECT_EQ(hot.tick(tabs, by_size, t0), std::nullopt) << "nothing unsaved, nothing due";

    tabs[0].text = "a edited";
    tabs[1].text = "b edited";
    EXPECT_EQ(hot.tick(tabs, by_size, t0), t0 + 2s);
    // Typing goes on in a.rs: its backup waits for the pause.
    tabs[0].text = "a edited more";
    // The edit moves a.rs to t0 + 3s, but b.rs is still due at t0 + 2s, and the earliest time is
    // returned. The tick at t0 + 2s then writes b.rs alone.
    EXPECT_EQ(hot.tick(tabs, by_size, t0 + 1s), t0 + 2s);
    EXPECT_EQ(hot.tick(tabs, by_size, t0 + 2s), t0 + 3s);
    hot.flush();
    EXPECT_EQ(backup_files(root), (std::set<std::string>{b_id}));
    EXPECT_EQ(hot.tick(tabs, by_size, t0 + 3s), std::nullopt);
    hot.flush();
    EXPECT_EQ(backup_files(root), (std::set<std::string>{a_id, b_id}));

    tabs[1].mark_saved();
    hot.tick(tabs, by_size, t0 + 4s);
    hot.flush();
    EXPECT_EQ(backup_files(root), (std::set<std::string>{a_id}));

    tabs.erase(tabs.begin());
    hot.tick(tabs, by_size, t0 + 5s);
    hot.flush();
    EXPECT_TRUE(backup_files(root).empty());

    // After the erase, index 0 is b.rs. The tick at 9s notices the edit and the one at 11s finds
    // it due.
    tabs[0].text = "unsaved at close";
    hot.tick(tabs, by_size, t0 + 9s);
    hot.tick(tabs, by_size, t0 + 11s);
    hot.flush();
    EXPECT_EQ(backup_files(root).size(), 1u);
  }
  EXPECT_TRUE(fs::is_empty(root)) << "a clean close leaves no backup";
}

TEST(HotExit, AFailedBackupReachesTheStatusOnce) {
  testing::TempDir dir;
  testing::write_file(dir / "file", "a file where the folder should be");
  std::vector<Tab> tabs{Tab{"a.rs", "a"}};
  // An empty baseline differs from the text "a", so the tab is unsaved from the start, and the
  // delay of 0ms makes it due in the first tick.
  tabs[0].baseline = std::string();
  HotExit hot(dir / "file" / "backups", 0ms);
  hot.tick(tabs, by_size, Clock::now());
  hot.flush();
  const auto failure = hot.take_failure();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("a.rs"), std::string::npos) << *failure;
  EXPECT_FALSE(hot.take_failure());
}

}  // namespace
}  // namespace oak::workspace

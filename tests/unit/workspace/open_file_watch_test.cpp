/*
 * Changes watched files on disk and checks that the watch reports those files and no others. The
 * tests hand a list of paths to watch(), make a change, and then poll take_changed() until the
 * path appears or 10 seconds pass. The main test runs each kind of change both with system
 * notifications and with forced polling. A change has to come after the call to watch(), since
 * what the file was like before is what it is compared with.
 */
#include "workspace/open_file_watch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// Gathers reports until `file` is among them.
bool reported(OpenFileWatch& watch, const fs::path& file) {
  // Kept outside the predicate because each poll asks for a new batch, and a path found in one
  // batch need not be in the next.
  bool seen = false;
  testing::wait_until(
      [&] {
        for (const auto& changed : watch.take_changed()) seen = seen || changed == file;
        return seen;
      },
      10s);
  return seen;
}

// The name becomes part of the test's name, and make is run on a file that is already being
// watched.
struct Change {
  const char* name;
  std::function<void(const fs::path&)> make;
};

const Change kChanges[] = {
    {"WrittenInPlaceSameSize", [](const fs::path& f) { write_file(f, "fn main() { 2 }\n"); }},
    {"ReplacedByRename",
     [](const fs::path& f) {
       // The new text goes to main.rs.new in the same folder, and the rename then puts a different
       // file in place of the watched one, which itself is never written to.
       write_file(fs::path(f).concat(".new"), "new text\n");
       fs::rename(fs::path(f).concat(".new"), f);
     }},
    {"Deleted", [](const fs::path& f) { fs::remove(f); }},
    {"Truncated", [](const fs::path& f) { fs::resize_file(f, 0); }},
};

// The Notified mode rechecks after 60 seconds, far beyond the 10 that reported() waits, so a
// recheck cannot make that test pass.
struct Mode {
  const char* name;
  OpenFileWatch::Options options;
};

// With a recheck far away, only the folder watch can report in time.
const Mode kModes[] = {
    {"Notified", {60s, 10ms, false}},
    {"Polled", {20ms, 10ms, true}},
};

// Combine pairs 2 modes with 4 changes, giving 8 tests with names such as NotifiedDeleted.
class OpenFileWatchTest : public ::testing::TestWithParam<std::tuple<Mode, Change>> {};

TEST_P(OpenFileWatchTest, ReportsTheChangedFileOnly) {
  const auto& [mode, change] = GetParam();
#if !defined(__linux__)
  if (!mode.options.force_polling) GTEST_SKIP() << "notifications of writes are Linux-only";
#endif
  TempDir dir;
  const fs::path file = dir / "main.rs";
  const fs::path other = dir / "other.rs";
  write_file(file, "fn main() { 1 }\n");
  write_file(other, "untouched\n");
  OpenFileWatch watch(mode.options);
  std::atomic<int> calls{0};
  // Set before watch(), so that no change can be recorded while there is still no callback to
  // count it.
  watch.set_on_change([&] { ++calls; });
  watch.watch({file, other});

  change.make(file);

  ASSERT_TRUE(reported(watch, file));
  // The callback runs after the change is recorded, outside the watch's lock.
  EXPECT_TRUE(testing::wait_until([&] { return calls.load() > 0; }, 10s));
  // Leaves time for a late report of the untouched file to arrive before the last look.
  std::this_thread::sleep_for(100ms);
  for (const auto& changed : watch.take_changed()) EXPECT_NE(changed, other);
}

INSTANTIATE_TEST_SUITE_P(All, OpenFileWatchTest, ::testing::Combine(::testing::ValuesIn(kModes), ::testing::ValuesIn(kChanges)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

TEST(OpenFileWatch, AFileThatAppearsIsReportedAndAnUnwatchedOneIsNot) {
  TempDir dir;
  const fs::path file = dir / "later.rs";
  const fs::path dropped = dir / "dropped.rs";
  write_file(dropped, "a\n");
  OpenFileWatch watch({20ms, 10ms, false});
  watch.watch({file, dropped});
  // A second call replaces the list instead of adding to it, so dropped.rs is no longer watched
  // from here on.
  watch.watch({file});

  write_file(dropped, "changed\n");
  write_file(file, "made\n");

  ASSERT_TRUE(reported(watch, file));
  std::this_thread::sleep_for(100ms);
  for (const auto& changed : watch.take_changed()) EXPECT_NE(changed, dropped);
}

// A program that writes the same number of bytes and sets the time back
// leaves size and time as they were; the write it was reported for shows
// in the content.
TEST(OpenFileWatch, AWriteThatPutsTheTimeBackIsToldByItsContent) {
#if !defined(__linux__)
  GTEST_SKIP() << "notifications of writes are Linux-only";
#endif
  TempDir dir;
  const fs::path file = dir / "main.rs";
  write_file(file, "fn main() { 1 }\n");
  // The recheck is 60 seconds away, so the report has to come from the notification.
  OpenFileWatch watch({60s, 10ms, false});
  watch.watch({file});
  // The second round shows that a report which was already taken does not keep the next write from
  // being reported.
  for (const char* text : {"fn main() { 2 }\n", "fn main() { 3 }\n"}) {
    SCOPED_TRACE(text);
    const auto before = fs::last_write_time(file);
    {
      // "r+" writes over the file without cutting it to zero first. Old and new text are both 16
      // bytes, so the size stays the same throughout.
      std::FILE* out = std::fopen(file.c_str(), "r+");
      ASSERT_NE(out, nullptr);
      std::fputs(text, out);
      std::fclose(out);
    }
    // Must come after fclose, which flushes the text; a later flush would move the time forward
    // again.
    fs::last_write_time(file, before);
    ASSERT_TRUE(reported(watch, file));
  }
}

}  // namespace
}  // namespace oak::workspace

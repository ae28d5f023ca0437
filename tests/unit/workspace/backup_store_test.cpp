/*
 * Follows backups from the run that writes them to the later run that finds them. While a
 * BackupStore is open its backups are not offered; once it is closed without remove_all, or its
 * process dies, left_behind returns them. The returned objects in turn keep other callers away
 * from the same backups, and discard deletes them. Some tests also change the files on disk
 * directly.
 */
#include "workspace/backup_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Gives sorted "file=text" strings, so tests need not depend on the order of runs or of backups
// within a run.
std::vector<std::string> texts_of(const std::vector<LeftBackups>& left) {
  std::vector<std::string> texts;
  for (const auto& run : left)
    for (const auto& backup : run.backups()) texts.push_back(backup.file.string() + "=" + backup.text);
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(BackupStore, ALiveRunsBackupsAreNotOfferedAndACleanCloseLeavesNone) {
  TempDir dir;
  BackupStore live(dir / "backups");
  ASSERT_TRUE(live.write(1, "/p/a.rs", "a"));
  EXPECT_TRUE(BackupStore::left_behind(dir / "backups").empty());
  live.remove_all();
  EXPECT_TRUE(fs::is_empty(dir / "backups"));
}

// Backups hold the unsaved text of any file, private ones included.
TEST(BackupStore, ItsFoldersAreTheOwnersAlone) {
  TempDir dir;
  // With no mask, the modes seen below come from the store itself. The old mask is put back before
  // the first assertion, so a failure cannot leave it cleared for later tests.
  const mode_t umask_before = ::umask(0);
  BackupStore store(dir / "state/backups");
  const Status written = store.write(1, "/p/a.rs", "a");
  ::umask(umask_before);
  ASSERT_TRUE(written);
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(dir / "state"), fs::perms(0700));
  EXPECT_EQ(mode(dir / "state/backups"), fs::perms(0700));
  for (const auto& run : fs::directory_iterator(dir / "state/backups")) EXPECT_EQ(mode(run.path()), fs::perms(0700));
}

// A child process writes backups and dies without closing anything: the
// kernel lets go of its lock, as after a crash or a kill.
TEST(BackupStore, AKilledRunsBackupsAreOfferedWithTheirBytesIntact) {
  TempDir dir;
  // The NUL is added as a single char, because a plain literal would end there.
  const std::string awkward = std::string("line\r\nnul:") + '\0' + "\xF0\x9F\x92\xBE end";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BackupStore store(dir / "backups");
    // The second write under number 2 replaces both path and text, so gone.rs must not turn up
    // later.
    const bool ok = store.write(1, "/p/a b.rs", awkward) && store.write(2, "/p/gone.rs", "x") &&
                    store.write(2, "/p/c.rs", "second write wins");
    store.remove(9);  // never written: nothing happens
    // _exit runs no destructors, so the store is never closed in an orderly way.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto left = BackupStore::left_behind(dir / "backups");
  EXPECT_EQ(texts_of(left), (std::vector<std::string>{"/p/a b.rs=" + awkward, "/p/c.rs=second write wins"}));
  // Held by this caller: nobody else is offered the same backups meanwhile.
  EXPECT_TRUE(BackupStore::left_behind(dir / "backups").empty());
  for (auto& run : left) run.discard();
  EXPECT_TRUE(fs::is_empty(dir / "backups"));
}

TEST(BackupStore, GarbledOrCutShortBackupsAreSkippedAndEmptyRunsRemoved) {
  TempDir dir;
  {
    // Leaving the scope closes the store without remove_all, so both backups stay on disk.
    BackupStore store(dir / "backups");
    ASSERT_TRUE(store.write(1, "/p/whole.rs", "whole"));
    ASSERT_TRUE(store.write(2, "/p/cut.rs", "cut short"));
  }
  fs::path run;
  for (const auto& entry : fs::directory_iterator(dir / "backups")) run = entry.path();
  const std::string whole = testing::read_file(run / "2.backup");
  // Drops the last three bytes, as a write broken off midway would.
  write_file(run / "2.backup", whole.substr(0, whole.size() - 3));
  write_file(run / "3.backup", "not a backup at all");
  write_file(dir / "backups" / "run-empty" / "lock", "");

  auto left = BackupStore::left_behind(dir / "backups");
  EXPECT_EQ(texts_of(left), (std::vector<std::string>{"/p/whole.rs=whole"}));
  EXPECT_FALSE(fs::exists(dir / "backups" / "run-empty"));
}

TEST(BackupStore, NoFolderIsMadeUntilTheFirstBackup) {
  TempDir dir;
  { BackupStore store(dir / "backups"); }
  EXPECT_FALSE(fs::exists(dir / "backups"));
  // Looking in a folder that does not exist gives an empty list.
  EXPECT_TRUE(BackupStore::left_behind(dir / "backups").empty());
}

}  // namespace
}  // namespace oak::workspace

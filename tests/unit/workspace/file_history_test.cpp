/*
 * Checks what FileHistory keeps of a file's earlier contents and how it brings them back. A file's
 * history is a folder under the root, with a "path" file, numbered versions from 000001 on, and
 * notes. record adds a version unless the content equals the newest one; the restore calls first
 * keep the file's current content and then write an older version over it. The tests compare the
 * answers of the calls with the files found in the folder.
 */
#include "workspace/file_history.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using oak::testing::read_file;
using oak::testing::TempDir;
using oak::testing::write_file;
using Contents = std::vector<std::string>;

// An error from versions() is reported as a test failure, and the empty list lets the caller's
// comparison carry on.
Contents kept_by(const FileHistory& history, const fs::path& file) {
  auto versions = history.versions(file);
  EXPECT_TRUE(versions.ok()) << versions.error().message;
  return versions.ok() ? *versions : Contents{};
}

// Sorted, because directory iteration has no fixed order. The "path" file and any notes are listed
// along with the versions.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Pads with zeros to six digits, as version files are named: 7 gives "000007".
std::string numbered(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", n);
  return buf;
}

// Neither the file's folder nor the history's root exists at the start; each test creates what it
// needs.
class FileHistoryTest : public ::testing::Test {
 protected:
  Contents kept(const fs::path& f) const { return kept_by(history, f); }

  // The outcome expected of one restore: the text brought back, and the whole history afterwards,
  // oldest first.
  struct Step {
    std::string restored;
    Contents kept_after;
  };

  // The steps build on each other, each starting from the file and history the one before left. A
  // failed ASSERT here leaves this helper only, not the calling test.
  void restore_steps(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
      SCOPED_TRACE("restoring " + s.restored);
      const auto outcome = history.restore_previous(file);
      ASSERT_TRUE(outcome.ok()) << outcome.error().message;
      EXPECT_EQ(outcome->restored, s.restored);
      EXPECT_EQ(read_file(file), s.restored);
      EXPECT_EQ(kept(file), s.kept_after);
    }
  }

  TempDir dir;
  fs::path file = dir / "project/src/main.rs";
  FileHistory history{dir / "state/history"};
};

TEST_F(FileHistoryTest, RestoreWalksBackOneStepPerCallAndCanItselfBeWalkedBack) {
  ASSERT_TRUE(history.record(file, "A").ok());
  ASSERT_TRUE(history.record(file, "B").ok());
  write_file(file, "C");
  // The first call keeps the unsaved "C" as a third version and goes back to "B". The second goes
  // on from "B" to "A" without adding "B" again, though the newest version is "C".
  restore_steps({{"B", {"A", "B", "C"}}, {"A", {"A", "B", "C"}}});

  // The file now holds the oldest version, so there is nowhere left to go and the file must stay
  // as it is.
  const auto none = history.restore_previous(file);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "no earlier version of main.rs is kept");
  EXPECT_EQ(read_file(file), "A");

  // Generated code keeps what it replaces, then writes its own.
  ASSERT_TRUE(history.record(file, "A").ok());
  write_file(file, "D");
  // Recording starts the walk afresh from the end. "D" is kept first, as the fifth version, then
  // the calls go back through the fourth, third and second: "A", "C", "B".
  const Contents all{"A", "B", "C", "A", "D"};
  restore_steps({{"A", all}, {"C", all}, {"B", all}});
}

TEST_F(FileHistoryTest, RestoreRecreatesAMissingFile) {
  ASSERT_TRUE(history.record(file, "A").ok());
  // record is given the content and gets by without the file's folder; a restore has to write the
  // file, so the folder must exist.
  fs::create_directories(file.parent_path());
  // A missing file counts as empty content, which is why "" is kept after "A".
  restore_steps({{"A", {"A", ""}}});
}

TEST_F(FileHistoryTest, KeepsTheNewestTwentyAndNumbersOnAfterPruning) {
  ASSERT_EQ(FileHistory::kMaxVersions, 20u);
  Contents recorded;
  // Goes on after what is already recorded, so asking for 26 after 25 adds just one version.
  const auto record_up_to = [&](int last) {
    for (int i = static_cast<int>(recorded.size()) + 1; i <= last; ++i) {
      recorded.push_back("version " + std::to_string(i));
      ASSERT_TRUE(history.record(file, recorded.back()).ok()) << i;
    }
  };
  // Twenty consecutive numbers followed by "path", which sorts after digits and so matches the
  // sorted listing.
  const auto names_from = [](int first) {
    std::vector<std::string> names;
    for (int n = first; n < first + 20; ++n) names.push_back(numbered(n));
    names.push_back("path");
    return names;
  };
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder.ok()) << folder.error().message;

  record_up_to(25);
  EXPECT_EQ(kept(file), Contents(recorded.end() - 20, recorded.end()));
  // Of 25 versions the files 000006 to 000025 remain. Pruning deletes the oldest and renames none,
  // so a number keeps meaning the same version.
  EXPECT_EQ(names_in(*folder), names_from(6));

  record_up_to(26);
  EXPECT_EQ(kept(file), Contents(recorded.end() - 20, recorded.end()));
  EXPECT_EQ(names_in(*folder), names_from(7));
  EXPECT_EQ(read_file(*folder / "000026"), "version 26");
}

// The prompt goes with the content it produced, not with whatever is
// recorded next, and its note is pruned with its version.
TEST_F(FileHistoryTest, APromptNoteFollowsTheContentItProducedAndIsPrunedWithIt) {
  // The note is made before its content is recorded and has to wait: "hand-written" comes first
  // and must not take it.
  ASSERT_TRUE(history.note_origin(file, "answer one", "blink the LED"));
  ASSERT_TRUE(history.record(file, "hand-written"));
  ASSERT_TRUE(history.record(file, "answer one"));
  ASSERT_TRUE(history.note_origin(file, "answer two", "faster"));
  ASSERT_TRUE(history.record(file, "answer two"));
  const auto entries = history.entries(file);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].prompt, "");
  EXPECT_EQ((*entries)[1].prompt, "blink the LED");
  EXPECT_EQ((*entries)[2].prompt, "faster");
  // Numbers count from 1, so the entry at index 1 is version 2, the same number that version()
  // takes.
  EXPECT_EQ((*entries)[1].number, 2u);
  EXPECT_EQ(*history.version(file, 2), "answer one");

  // The fillers all differ, so each is kept, and twenty of them push out every version that had a
  // note.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(history.record(file, "filler " + std::to_string(i)));
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder);
  for (const std::string& name : names_in(*folder)) EXPECT_EQ(name.find(".prompt"), std::string::npos) << name;
}

// A build's result goes with the content that was built; a note for other
// content is not taken by the next version.
TEST_F(FileHistoryTest, ABuildNoteFollowsTheBuiltContentAndIsPrunedWithIt) {
  ASSERT_TRUE(history.note_origin(file, "round one", "print a line"));
  ASSERT_TRUE(history.note_build(file, "round one", "❌ 1 error"));
  ASSERT_TRUE(history.record(file, "round one"));
  // This content is never recorded, so the note finds no version, and "round two" must end up
  // without a build result.
  ASSERT_TRUE(history.note_build(file, "never written", "✅"));
  ASSERT_TRUE(history.record(file, "round two"));
  const auto entries = history.entries(file);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].prompt, "print a line");
  EXPECT_EQ((*entries)[0].build, "❌ 1 error");
  EXPECT_EQ((*entries)[1].build, "");

  for (int i = 0; i < 20; ++i) ASSERT_TRUE(history.record(file, "filler " + std::to_string(i)));
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder);
  // Looks at every name in the folder, so the note for "never written" may not linger under this
  // ending either.
  for (const std::string& name : names_in(*folder)) EXPECT_FALSE(name.ends_with(".build")) << name;
}

TEST_F(FileHistoryTest, RestoreOfANumberedVersionKeepsTheCurrentTextFirst) {
  ASSERT_TRUE(history.record(file, "one"));
  ASSERT_TRUE(history.record(file, "two"));
  write_file(file, "now");
  const auto restored = history.restore(file, 1);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored->restored, "one");
  EXPECT_EQ(read_file(file), "one");
  // "now" was saved as version 3 before the file was overwritten. The restored "one" is not added
  // as a fourth version.
  EXPECT_EQ(kept(file), (Contents{"one", "two", "now"}));
  // There is no version 9: the call fails and the file keeps its text.
  EXPECT_FALSE(history.restore(file, 9));
  EXPECT_EQ(read_file(file), "one");
}

TEST_F(FileHistoryTest, ContentEqualToTheNewestVersionIsNotKeptTwice) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. Comparing these as C strings would call them equal
  // and lose a version.
  const std::string a = "fn main() {}\0a"s, b = "fn main() {}\0b"s;  // equal up to the NUL
  // Only the newest version is compared: the second a, the second b and the second empty text are
  // skipped, but the later a is kept because b lies between.
  for (const auto& content : {a, a, b, b, a, ""s, ""s}) ASSERT_TRUE(history.record(file, content).ok());
  EXPECT_EQ(kept(file), (Contents{a, b, a, ""}));
}

TEST_F(FileHistoryTest, EverySpellingOfOneFileSharesOneHistory) {
  write_file(file, "");
  fs::create_directory_symlink(dir / "project/src", dir / "linked");
  fs::create_symlink(file, dir / "alias.rs");
  // The relative spellings below start from this folder.
  testing::ScopedCwd cwd(dir / "project");
  const fs::path spellings[] = {
      file, "src/main.rs", "./src/../src/main.rs", dir / "project//src/./main.rs", dir / "linked/main.rs",
      dir / "alias.rs",
  };
  Contents recorded;
  for (const auto& s : spellings) {
    // A different text for each spelling, so that no record is skipped as a repeat of the newest
    // version.
    recorded.push_back("via " + s.string());
    ASSERT_TRUE(history.record(s, recorded.back()).ok()) << s;
  }
  for (const auto& s : spellings) EXPECT_EQ(kept(s), recorded) << s;

  ASSERT_EQ(names_in(history.root()).size(), 1u);
  const fs::path folder = history.root() / names_in(history.root()).front();
  // The path is stored with links and dots resolved, followed by a line break.
  EXPECT_EQ(read_file(folder / "path"), fs::weakly_canonical(file).native() + "\n");
}

TEST_F(FileHistoryTest, SameNameInDifferentFoldersKeepsSeparateHistories) {
  const fs::path other = dir / "other/src/main.rs";
  EXPECT_THAT(kept(file), IsEmpty());
  EXPECT_FALSE(fs::exists(history.root())) << "nothing is created before a version is recorded";

  ASSERT_TRUE(history.record(file, "mine").ok());
  ASSERT_TRUE(history.record(other, "theirs").ok());
  EXPECT_EQ(kept(file), Contents{"mine"});
  EXPECT_EQ(kept(other), Contents{"theirs"});
  EXPECT_EQ(names_in(history.root()).size(), 2u);
}

TEST_F(FileHistoryTest, AFileNameOfTheLongestLengthStillGetsAHistory) {
  // Many file systems allow at most 255 bytes in a name. The history folder adds a dash and 16
  // digits to the file's name, which would make 272 if the name were not shortened.
  const fs::path longest = dir / "project" / std::string(255, 'x');
  ASSERT_TRUE(history.record(longest, "a").ok());
  EXPECT_EQ(kept(longest), Contents{"a"});
}

TEST_F(FileHistoryTest, ReadOnlyHistoryFoldersMakeRecordAndRestoreFailWithTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
  const fs::path fresh = dir / "project/src/lib.rs";
  ASSERT_TRUE(history.record(file, "A").ok());
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder.ok());

  // A file without history needs a new folder under the root; one with history, a new file in its folder.
  struct Case {
    fs::path locked;
    fs::path file;
    Contents kept_before;
  };
  // Locking the root stops a new history folder from being made; locking a file's own folder stops
  // a new version in it. Mode 0500 still allows reading, so versions already kept can be listed.
  const Case cases[] = {{history.root(), fresh, {}}, {*folder, file, {"A"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::permissions(c.locked, fs::perms(0500));
    const auto recorded = history.record(c.file, "B");
    ASSERT_FALSE(recorded.ok());
    EXPECT_THAT(recorded.error().message, HasSubstr("Permission denied"));
    EXPECT_EQ(kept(c.file), c.kept_before);

    write_file(c.file, "C");
    const auto restored = history.restore_previous(c.file);
    ASSERT_FALSE(restored.ok());
    EXPECT_THAT(restored.error().message, HasSubstr("Permission denied"));
    // The current text could not be kept, so the restore must not overwrite it: it would be lost.
    EXPECT_EQ(read_file(c.file), "C");
    // The rights are given back so that the temporary folder can be cleared away.
    fs::permissions(c.locked, fs::perms(0700));
  }
}

// Versions copy files that may be private (a key a link pointed at, say).
TEST_F(FileHistoryTest, FoldersAndVersionsAreTheOwnersAlone) {
  // Without a mask, files and folders created with the usual modes would come out as 0666 and
  // 0777, so the checks below pass only if the history sets narrower ones.
  const mode_t umask_before = ::umask(0);
  const Status recorded = history.record(file, "A");
  ::umask(umask_before);
  ASSERT_TRUE(recorded.ok()) << recorded.error().message;
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder.ok());
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(dir / "state"), fs::perms(0700));
  EXPECT_EQ(mode(history.root()), fs::perms(0700));
  EXPECT_EQ(mode(*folder), fs::perms(0700));
  EXPECT_EQ(mode(*folder / "000001"), fs::perms(0600));
}

// Entries of a version's name that are no versions, and numbers that would
// wrap the counter, are passed over rather than failing every later record.
TEST_F(FileHistoryTest, OddEntriesInTheFolderAreSkipped) {
  ASSERT_TRUE(history.record(file, "A").ok());
  const auto folder = history.folder_for(file);
  ASSERT_TRUE(folder.ok());
  // In the way of the next numbers, which are then passed over too.
  fs::create_directory(*folder / "000002");
  // Reading through this link would never come to an end.
  fs::create_symlink("/dev/zero", *folder / "000003");
  // The largest 64-bit number: counting on from it would wrap to 0. The name after it has too many
  // digits for 64 bits.
  write_file(*folder / "18446744073709551615", "huge");
  write_file(*folder / "99999999999999999999999", "huger");
  write_file(*folder / "000000", "zero");

  ASSERT_TRUE(history.record(file, "B").ok());
  ASSERT_TRUE(history.record(file, "C").ok());
  EXPECT_EQ(kept(file), (Contents{"A", "B", "C"}));
  // 000002 and 000003 are taken by entries that are no versions, so the next free number is 4.
  EXPECT_EQ(read_file(*folder / "000004"), "B");
  EXPECT_EQ(read_file(*folder / "000005"), "C");
}

// Restore runs on the GUI thread: a file it cannot show is not read at all,
// whatever it is, and nothing changes.
TEST_F(FileHistoryTest, RestoreReadsNoSpecialFileAndNothingPastTheLimit) {
  ASSERT_TRUE(history.record(file, "A").ok());
  ASSERT_TRUE(history.record(file, "B").ok());
  fs::create_directories(file.parent_path());
  const struct {
    const char* what;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file (a named pipe)"},
      {"large", [&] { write_file(file, std::string(65, 'x')); }, "it is larger than the history keeps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    c.make();
    // The limit is 64 bytes, and the large file is one byte over it.
    const auto outcome = history.restore_previous(file, 64);
    ASSERT_FALSE(outcome.ok());
    EXPECT_THAT(outcome.error().message, HasSubstr(c.error));
    EXPECT_EQ(kept(file), (Contents{"A", "B"}));
  }
}

// Two windows (or a window and a script) generating into one project.
TEST_F(FileHistoryTest, TwoWritersRecordingAtOnceKeepEveryVersion) {
  constexpr int kEach = 10;
  // Both writers together stay within the limit, so a version missing at the end was lost, not
  // pruned.
  static_assert(2 * kEach <= static_cast<int>(FileHistory::kMaxVersions));
  std::atomic<int> ready{0};
  // One list per thread, so neither needs a lock; they are read only after both threads are
  // joined.
  std::vector<std::string> failures[2];
  const auto writer = [&](int who) {
    // Each thread has its own object on the same root and shares nothing in memory, much as two
    // separate programs would.
    FileHistory own(history.root());
    ++ready;
    // Spins until both threads are up, so that their records overlap.
    while (ready.load() < 2) {
    }
    for (int i = 0; i < kEach; ++i)
      if (auto recorded = own.record(file, "writer " + std::to_string(who) + " #" + std::to_string(i)); !recorded)
        failures[who].push_back(recorded.error().message);
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  EXPECT_THAT(failures[0], IsEmpty());
  EXPECT_THAT(failures[1], IsEmpty());

  Contents all = kept(file);
  // The order in which the two writers take turns is open, so both sides are sorted before
  // comparing.
  std::sort(all.begin(), all.end());
  Contents expected;
  for (int who = 0; who < 2; ++who)
    for (int i = 0; i < kEach; ++i) expected.push_back("writer " + std::to_string(who) + " #" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

TEST(FileHistoryNothingEarlier, RestoreFailsAndLeavesTheFileAlone) {
  struct Case {
    Contents recorded;
    std::optional<std::string> file_holds;  // none: the file is missing
    Contents kept_after;
  };
  // In the first and last case the attempt itself keeps the current content, as "X" or as "" for a
  // missing file. That version is the present state, not an earlier one, so the call still fails.
  const Case cases[] = {
      {{}, "X", {"X"}},
      {{"X"}, "X", {"X"}},
      {{}, std::nullopt, {""}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir / "main.rs";
    FileHistory history(dir / "history");
    for (const auto& content : c.recorded) ASSERT_TRUE(history.record(file, content).ok());
    if (c.file_holds) write_file(file, *c.file_holds);
    SCOPED_TRACE(c.file_holds.value_or("(missing)") + " after " + std::to_string(c.recorded.size()) + " versions");

    const auto outcome = history.restore_previous(file);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "no earlier version of main.rs is kept");
    if (c.file_holds) {
      EXPECT_EQ(read_file(file), *c.file_holds);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(kept_by(history, file), c.kept_after);
  }
}

TEST(FileHistoryFolder, IsTheSanitisedFileNameAndTheFnv1aHashOfThePath) {
  const FileHistory history("/state/history");
  const struct {
    fs::path file;
    std::string folder;
  } cases[] = {
      {"/oakbench-nowhere/src/main.rs", "main.rs-92e609b0b8e093e8"},
      {"/oakbench-nowhere/my file (1).rs", "my_file__1_.rs-b0dbb9c68ef7e1ae"},
      {"/oakbench-nowhere/grüße.rs", "gr____e.rs-151010233c7b34d5"},
      {"/oakbench-nowhere/.env", ".env-12e1cd8a7cf0f6a4"},
  };
  for (const auto& c : cases) {
    const auto folder = history.folder_for(c.file);
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(*folder, fs::path("/state/history") / c.folder) << c.file;
  }
}

}  // namespace
}  // namespace oak::workspace

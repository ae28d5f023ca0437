/*
 * Drives move_to_trash against temporary folders and checks both halves of its result: the entry
 * moved under files/ and the matching .trashinfo record under info/. The trash tests pass an
 * explicit data home and home folder, so the trash normally lands in a temporary folder and can be
 * read back; the test for a second file system has to clean up by hand instead. These tests are
 * compiled out on Apple systems, while the rename_no_replace test at the end is built on each
 * platform.
 */
#include "platform/trash.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "support/temp_dir.hpp"

namespace oak::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

#if !defined(__APPLE__)

// The moment of the move varies between runs, so the shape of the date is matched and not its
// value.
const std::regex kDate("DeletionDate=\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\n$");

// The suffix follows the full trashed name, extension included: main.2.rs is described by
// main.2.rs.trashinfo.
std::string info_of(const fs::path& trash, const std::string& name) {
  return read_file(trash / "info" / (name + ".trashinfo"));
}

TEST(Trash, MovesAFileWithItsOriginRecorded) {
  TempDir dir;
  TempDir data;
  // The record holds the resolved path, which differs from dir.path() when the temporary folder is
  // reached through a symbolic link.
  const fs::path real = fs::canonical(dir.path());
  write_file(dir / "my src/a b%é.rs", "fn main() {}");
  // The home folder given here does not exist, so success also shows that an absolute data home is
  // preferred to it.
  const auto where = move_to_trash(dir / "my src/a b%é.rs", {data.path().string(), "/nonexistent-home"});
  ASSERT_TRUE(where.ok()) << where.error().message;

  const fs::path trash = data / "Trash";
  EXPECT_EQ(*where, trash / "files/a b%é.rs");
  EXPECT_FALSE(fs::exists(dir / "my src/a b%é.rs"));
  EXPECT_EQ(read_file(trash / "files/a b%é.rs"), "fn main() {}");
  const std::string info = info_of(trash, "a b%é.rs");
  // The path is percent-encoded byte by byte with its slashes kept: a space gives %20, the percent
  // sign %25 and the two UTF-8 bytes of é give %C3%A9. rfind from position 0 can match only at the
  // start, which makes this a prefix test.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + real.string() + "/my%20src/a%20b%25%C3%A9.rs\n", 0), 0u) << info;
  EXPECT_TRUE(std::regex_search(info, kDate)) << info;
}

TEST(Trash, MovesAFolderWholeAndNumbersCollidingNames) {
  TempDir dir;
  TempDir data;
  write_file(dir / "one/main.rs", "1");
  write_file(dir / "two/main.rs", "2");
  write_file(dir / "proj/src/lib.rs", "lib");
  write_file(dir / "other/proj/x", "x");
  const TrashEnvironment env{data.path().string(), std::nullopt};
  // The order matters: the first main.rs and the first proj keep their names, and the later ones
  // are numbered from 2.
  for (const char* entry : {"one/main.rs", "two/main.rs", "proj", "other/proj"})
    ASSERT_TRUE(move_to_trash(dir / entry, env).ok()) << entry;

  const fs::path trash = data / "Trash";
  EXPECT_EQ(read_file(trash / "files/main.rs"), "1");
  // The number goes before the extension, so the file type survives; a folder name without one
  // gets it at the end, as in proj.2.
  EXPECT_EQ(read_file(trash / "files/main.2.rs"), "2");
  EXPECT_EQ(read_file(trash / "files/proj/src/lib.rs"), "lib");
  EXPECT_EQ(read_file(trash / "files/proj.2/x"), "x");
  // The record keeps the original name, not the numbered one, since it tells where the file came
  // from.
  EXPECT_NE(info_of(trash, "main.2.rs").find("/two/main.rs\n"), std::string::npos);
  EXPECT_NE(info_of(trash, "proj.2").find("/other/proj\n"), std::string::npos);
}

TEST(Trash, HomeIsUsedWhenDataHomeIsUnsetOrRelative) {
  TempDir home;
  TempDir dir;
  write_file(dir / "a.rs", "a");
  write_file(dir / "b.rs", "b");
  ASSERT_TRUE(move_to_trash(dir / "a.rs", {std::nullopt, home.path().string()}).ok());
  // A relative data home is ignored, so this file joins the first one in the trash under the home
  // folder.
  ASSERT_TRUE(move_to_trash(dir / "b.rs", {"relative/data", home.path().string()}).ok());
  EXPECT_EQ(read_file(home / ".local/share/Trash/files/a.rs"), "a");
  EXPECT_EQ(read_file(home / ".local/share/Trash/files/b.rs"), "b");
}

TEST(Trash, FailureDeletesNothing) {
  TempDir dir;
  write_file(dir / "keep.rs", "keep");
  write_file(dir / "not_a_folder", "");
  // The trash cannot be made below a file.
  const auto result = move_to_trash(dir / "keep.rs", {(dir / "not_a_folder").string(), std::nullopt});
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_EQ(read_file(dir / "keep.rs"), "keep");

  // Here a trash could be made but the source is absent; the next call has a good source and no
  // folder to derive a trash from.
  EXPECT_FALSE(move_to_trash(dir / "missing.rs", {(dir / "data").string(), std::nullopt}).ok());
  EXPECT_FALSE(move_to_trash(dir / "keep.rs", {std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(read_file(dir / "keep.rs"), "keep");
}

TEST(Trash, OtherFileSystemUsesItsOwnTopDirectoryTrash) {
  struct stat shm {}, tmp {};
  const fs::path top = "/dev/shm";
  // Equal st_dev values mean one file system, where the case under test cannot arise.
  if (::stat(top.c_str(), &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev || ::access(top.c_str(), W_OK) != 0)
    GTEST_SKIP() << "needs /dev/shm writable and on another file system than the temporary folder";
  TempDir data;
  const fs::path own = top / (".Trash-" + std::to_string(::getuid()));
  // Must be read before the move, which may create the folder; the cleanup removes the whole trash
  // only if it was not there before.
  const bool had_trash = fs::exists(own);
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // holds the real path afterwards.
  char pattern[] = "/dev/shm/oakbench-trash-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  write_file(dir / "far.rs", "far");

  const auto where = move_to_trash(dir / "far.rs", {data.path().string(), std::nullopt});
  ASSERT_TRUE(where.ok()) << where.error().message;
  // The file name is left open, because a trash that existed before may already hold a far.rs and
  // force a number.
  EXPECT_EQ(where->parent_path(), own / "files");
  EXPECT_EQ(read_file(*where), "far");
  EXPECT_FALSE(fs::exists(data / "Trash/files/far.rs"));
  // Origins below a top directory are recorded relative to it.
  const std::string info = read_file(own / "info" / (where->filename().string() + ".trashinfo"));
  EXPECT_NE(info.find("\nPath=" + dir.filename().string() + "/far.rs\n"), std::string::npos) << info;

  std::error_code ec;
  fs::remove(*where, ec);
  fs::remove(own / "info" / (where->filename().string() + ".trashinfo"), ec);
  fs::remove_all(dir, ec);
  if (!had_trash) fs::remove_all(own, ec);
}

#endif  // !__APPLE__

TEST(RenameNoReplace, RefusesATakenNameAndKeepsBoth) {
  TempDir dir;
  write_file(dir / "a", "a");
  write_file(dir / "b", "b");
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "full");
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "b"), std::errc::file_exists);
  // A plain POSIX rename may replace an empty folder with another folder, so this pair shows that
  // the refusal covers folders too.
  EXPECT_EQ(rename_no_replace(dir / "full", dir / "empty"), std::errc::file_exists);
  EXPECT_EQ(read_file(dir / "a"), "a");
  EXPECT_EQ(read_file(dir / "b"), "b");
  EXPECT_TRUE(fs::is_directory(dir / "full"));
  // A default error_code converts to false, so false means the rename succeeded.
  EXPECT_FALSE(rename_no_replace(dir / "a", dir / "c"));
  EXPECT_EQ(read_file(dir / "c"), "a");
}

}  // namespace
}  // namespace oak::platform

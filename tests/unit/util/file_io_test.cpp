#include "util/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets the process's umask for the object's lifetime.
struct ScopedUmask {
  explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous); }
  mode_t previous;
};

TEST(WriteFileAtomically, ReplacesTheFileKeepingItsModeAndLeavesNothingBeside) {
  TempDir dir;
  const fs::path file = dir / "main.rs";
  write_file(file, "old and longer text\n");
  ::chmod(file.c_str(), 0750);
  ASSERT_TRUE(write_file_atomically(file, "new\n").ok());
  EXPECT_EQ(read_file(file), "new\n");
  EXPECT_EQ(mode_of(file), 0750u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomically, ANewFileGetsTheUmasksMode) {
  TempDir dir;
  ScopedUmask mask(027);
  ASSERT_TRUE(write_file_atomically(dir / "new.rs", "x").ok());
  EXPECT_EQ(mode_of(dir / "new.rs"), 0640u);
}

TEST(WriteFileAtomically, ALinkStaysALinkAndItsTargetTakesTheBytes) {
  TempDir dir;
  write_file(dir / "real/main.rs", "old");
  fs::create_directory(dir / "project");
  fs::create_symlink("../real/main.rs", dir / "project/main.rs");
  fs::create_symlink("main.rs", dir / "project/again.rs");  // a chain of two
  ASSERT_TRUE(write_file_atomically(dir / "project/again.rs", "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir / "project/main.rs"));
  EXPECT_TRUE(fs::is_symlink(dir / "project/again.rs"));
  EXPECT_EQ(read_file(dir / "real/main.rs"), "new");
  EXPECT_EQ(entries_in(dir / "project"), 2u);
}

TEST(WriteFileAtomically, AMissingFolderIsAnErrorWithTheSystemsReason) {
  TempDir dir;
  const Status written = write_file_atomically(dir / "missing/main.rs", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().message.find("No such file"), std::string::npos) << written.error().message;
}

}  // namespace
}  // namespace oak

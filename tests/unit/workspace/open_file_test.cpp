/*
 * Opens files from a temporary folder into a list of tabs and checks which tab ends up selected,
 * or why no tab was opened. The tabs and the index of the active one belong to the caller and are
 * changed in place by open_file_in_tabs, so each test passes the same pair through several calls.
 * A file that is already open is only selected, and a refused file must leave both values
 * untouched.
 */
#include "workspace/open_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

using testing::TempDir;
using testing::write_file;

// Small enough that a file one byte over the limit is cheap to write.
constexpr std::uint64_t kLimit = 4096;

TEST(OpenFileInTabs, SecondOpenOnlySelectsAndKeepsEdits) {
  TempDir dir;
  write_file(dir / "main.rs", "fn main() {}\n");
  write_file(dir / "lib.rs", "pub fn f() {}\n");
  std::vector<Tab> tabs;
  std::optional<std::size_t> active;

  ASSERT_TRUE(open_file_in_tabs(tabs, active, dir / "main.rs", kLimit));
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].text, "fn main() {}\n");
  EXPECT_EQ(active, 0u);

  ASSERT_TRUE(open_file_in_tabs(tabs, active, dir / "lib.rs", kLimit));
  EXPECT_EQ(active, 1u);

  // The tab and the disk now hold different texts, so reading the file again would be noticed as a
  // lost edit.
  tabs[0].text = "edited";
  write_file(dir / "main.rs", "changed on disk");
  ASSERT_TRUE(open_file_in_tabs(tabs, active, dir / "main.rs", kLimit));
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(active, 0u);
  EXPECT_EQ(tabs[0].text, "edited");
}

// Typing into an empty stand-in and saving would wipe such a file, so none
// of them opens; the error says why.
TEST(OpenFileInTabs, FilesThatAreNotTextOpenNoTab) {
  TempDir dir;
  // The literal is split because "\x7FE" would be read as one longer hex escape. The first four
  // bytes are valid ASCII, which puts the first bad byte at offset 4.
  write_file(dir / "blob.bin", std::string("\x7F" "ELF\xFF\xFE", 6));
  // "// Gr" fills offsets 0 to 4, so the first bad byte is at 5. The split keeps the "e" out of
  // the hex escape.
  write_file(dir / "latin1.rs", "// Gr\xFC\xDF" "e\nfn main() {}\n");
  // The text is 12 characters long, so the first NUL is at offset 12. Without the length of 14 the
  // string would end before it.
  write_file(dir / "nul.rs", std::string("fn main() {}\0\0", 14));
  write_file(dir / "big.rs", std::string(kLimit + 1, 'x'));
  const struct {
    std::filesystem::path file;
    std::string error;
  } cases[] = {
      {dir / "blob.bin", "not UTF-8 text (first bad byte at offset 4)"},
      {dir / "latin1.rs", "not UTF-8 text (first bad byte at offset 5)"},
      {dir / "nul.rs", "not text (a NUL byte at offset 12)"},
      {dir / "big.rs", "it is 4097 bytes, more than max_open_bytes (4096 bytes)"},
      {dir / "missing.rs", "No such file or directory"},
      {dir.path(), "it is a folder"},
  };
  // One tab is open and selected beforehand, so a failed open that added a tab, replaced the text
  // or moved the selection would show after the loop.
  std::vector<Tab> tabs{Tab{"/p/keep.rs", "kept"}};
  std::optional<std::size_t> active = 0;
  for (const auto& c : cases) {
    const Status opened = open_file_in_tabs(tabs, active, c.file, kLimit);
    ASSERT_FALSE(opened) << c.file;
    EXPECT_EQ(opened.error().message, c.error) << c.file;
  }
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].text, "kept");
  EXPECT_EQ(active, 0u);
}

// Reading a named pipe would wait for a writer for good, and a device such
// as /dev/zero never ends: either would freeze the window.
TEST(OpenFileInTabs, OnlyRegularFilesOpenAndNothingElseIsWaitedOn) {
  TempDir dir;
  // Mode 0600 lets the owner read and write, so permissions are not what stops the pipe from
  // opening.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.rs");
  // For a link the kind of its target counts: the expected error names a pipe, not a link.
  std::filesystem::create_symlink(dir / "pipe", dir / "to_pipe.rs");
  const struct {
    std::filesystem::path file;
    std::string error;
  } cases[] = {
      {dir / "pipe", "it is not a regular file (a named pipe)"},
      {dir / "to_pipe.rs", "it is not a regular file (a named pipe)"},
      {dir / "zero.rs", "it is not a regular file (a character device)"},
  };
  std::vector<Tab> tabs;
  std::optional<std::size_t> active;
  for (const auto& c : cases) {
    const Status opened = open_file_in_tabs(tabs, active, c.file, kLimit);
    ASSERT_FALSE(opened) << c.file;
    EXPECT_EQ(opened.error().message, c.error) << c.file;
  }
  EXPECT_TRUE(tabs.empty());
}

}  // namespace
}  // namespace oak::workspace

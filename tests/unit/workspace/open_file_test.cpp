#include "workspace/open_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(OpenFileInTabs, SecondOpenOnlySelectsAndKeepsEdits) {
  TempDir dir;
  write_file(dir / "main.rs", "fn main() {}\n");
  write_file(dir / "lib.rs", "pub fn f() {}\n");
  std::vector<Tab> tabs;
  std::optional<std::size_t> active;

  open_file_in_tabs(tabs, active, dir / "main.rs");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].text, "fn main() {}\n");
  EXPECT_EQ(active, 0u);

  open_file_in_tabs(tabs, active, dir / "lib.rs");
  EXPECT_EQ(active, 1u);

  tabs[0].text = "edited";
  write_file(dir / "main.rs", "changed on disk");
  open_file_in_tabs(tabs, active, dir / "main.rs");
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(active, 0u);
  EXPECT_EQ(tabs[0].text, "edited");
}

TEST(OpenFileInTabs, UnreadableOrBinaryFilesOpenEmpty) {
  TempDir dir;
  write_file(dir / "blob.bin", std::string("\x7F" "ELF\xFF\xFE", 6));
  std::vector<Tab> tabs;
  std::optional<std::size_t> active;
  for (const auto& path : {dir / "blob.bin", dir / "missing.rs", dir.path()}) {
    open_file_in_tabs(tabs, active, path);
    EXPECT_EQ(tabs.back().path, path);
    EXPECT_EQ(tabs.back().text, "") << path;
    EXPECT_EQ(active, tabs.size() - 1);
  }
  EXPECT_EQ(tabs.size(), 3u);
}

}  // namespace
}  // namespace oak::workspace

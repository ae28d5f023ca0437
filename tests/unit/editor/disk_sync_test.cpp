#include "editor/disk_sync.hpp"

#include <gtest/gtest.h>

namespace oak::editor {
namespace {

// A tab that loaded "old\n" from disk, then maybe was edited.
Tab loaded(const std::string& text) {
  Tab tab{"main.rs", "old\n"};
  tab.mark_saved();
  tab.text = text;
  return tab;
}

DiskContent text(const std::string& t) { return Result<std::string>(t); }

struct Case {
  const char* name;
  std::string tab_text;  // "old\n" means no unsaved edits
  DiskContent disk;
  DiskChange expected;
  std::string text_after;
  bool dirty_after;
};

const Case kCases[] = {
    {"OwnSaveEchoes", "old\n", text("old\n"), DiskChange::none, "old\n", false},
    {"CleanTabReloads", "old\n", text("new\n"), DiskChange::reloaded, "new\n", false},
    {"EditedTabKeepsItsTextAndAsks", "mine\n", text("new\n"), DiskChange::conflict, "mine\n", true},
    {"DiskCaughtUpWithTheEdits", "mine\n", text("mine\n"), DiskChange::none, "mine\n", false},
    {"DeletedCleanTabBecomesUnsaved", "old\n", std::nullopt, DiskChange::deleted, "old\n", true},
    {"NotTextAnyMoreKeepsTheTab", "old\n", Result<std::string>(Error{"not UTF-8 text"}), DiskChange::unreadable,
     "old\n", false},
};

class TakeDiskChange : public ::testing::TestWithParam<Case> {};

TEST_P(TakeDiskChange, LeavesTheTabAsExpected) {
  const Case& c = GetParam();
  Tab tab = loaded(c.tab_text);
  EXPECT_EQ(take_disk_change(tab, c.disk), c.expected);
  EXPECT_EQ(tab.text, c.text_after);
  EXPECT_EQ(tab.dirty(), c.dirty_after);
  EXPECT_EQ(tab.disk.changed_text.has_value(), c.expected == DiskChange::conflict);
  EXPECT_EQ(tab.disk.deleted, c.expected == DiskChange::deleted);
}

INSTANTIATE_TEST_SUITE_P(All, TakeDiskChange, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskSync, AFileDeletedThenWrittenAgainIsTakenBackWithoutLosingTheTab) {
  Tab tab = loaded("old\n");
  take_disk_change(tab, std::nullopt);
  EXPECT_EQ(take_disk_change(tab, std::nullopt), DiskChange::none) << "reported once";
  // Made again by another program with other text: the tab's text now
  // exists only in the tab, so it asks rather than reloading.
  EXPECT_EQ(take_disk_change(tab, text("other\n")), DiskChange::conflict);
  EXPECT_FALSE(tab.disk.deleted);
  reload_from_disk(tab);
  EXPECT_EQ(tab.text, "other\n");
  EXPECT_FALSE(tab.dirty());
}

TEST(DiskSync, KeepMineMakesTheNewFileWhatSaveMayOverwrite) {
  Tab tab = loaded("mine\n");
  take_disk_change(tab, text("theirs\n"));
  keep_tab_text(tab);
  EXPECT_EQ(tab.text, "mine\n");
  EXPECT_TRUE(tab.dirty());
  EXPECT_FALSE(tab.disk.changed_text);
  // The same change reported again asks nothing more.
  EXPECT_EQ(take_disk_change(tab, text("theirs\n")), DiskChange::none);
}

}  // namespace
}  // namespace oak::editor

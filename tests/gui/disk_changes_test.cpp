// Changes made on disk by other programs reach the tabs: a tab without
// unsaved edits follows its file, one with edits asks, a deleted file is
// marked; a crashed run's backups are offered back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/my_app.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "workspace/backup_store.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GuiHarness;
using testing::read_file;
using testing::write_file;

// Rewrites or deletes a temporary file underneath a running app and checks how the open tab, the
// questions on screen and the file itself respond. The fixture opens that file as its single tab,
// and its members are ordered so that the app outlives the harness and driver that use it. A
// change on disk is noticed some frames later, so the tests wait with frames_until before they
// look. The restore test needs an app built with its own settings, so it does without the fixture.
class DiskChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(file, "fn main() {}\n");
    ASSERT_TRUE(workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file, 1 << 20));
    h.frames(2);
  }

  void type_in_editor(const std::string& text) {
    // Idle frames keep the click below from joining an earlier one as a double click, which would
    // select a word for the typed text to replace.
    h.frames(30);
    editor.click(0, 0);
    h.type(text);
    h.frames(2);
  }

  Tab& tab() { return app.documents.open_tabs.at(0); }

  testing::TempDir dir;
  fs::path file = dir / "main.rs";
  MyApp app;
  GuiHarness h{app};
  testing::EditorDriver editor{h};
};

TEST_F(DiskChanges, ATabWithoutEditsFollowsItsFileAndUndoBringsBackTheOldText) {
  write_file(file, "fn main() { loop {} }\n");
  ASSERT_TRUE(h.frames_until([&] { return tab().text == "fn main() { loop {} }\n"; }));
  EXPECT_FALSE(tab().dirty());
  EXPECT_FALSE(h.exists("Reload"));

  // The click gives the editor the keyboard, so that Ctrl+Z reaches it. One undo takes back the
  // whole reload.
  editor.click(0, 0);
  h.press(ImGuiKey_Z, true);
  h.frames(2);
  EXPECT_EQ(tab().text, "fn main() {}\n");
  EXPECT_TRUE(tab().dirty()) << "the undone text is not what the file holds";
}

TEST_F(DiskChanges, ATabWithEditsAsksAndEachAnswerDoesWhatItSays) {
  struct Case {
    const char* answer;
    std::string text_after;
    bool dirty_after;
  };
  // Both rounds make the same edit. Reload drops it and matches the disk, so the tab is clean;
  // Keep Mine holds on to it, so the tab differs from the disk and stays dirty.
  const Case cases[] = {
      {"Reload", "// theirs\n", false},
      {"Keep Mine", "// mine\nfn main() {}\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    write_file(file, "fn main() {}\n");
    // In the second round the tab that Reload left has no edits, so it follows this write back to
    // the starting text; in the first it holds that text already.
    ASSERT_TRUE(h.frames_until([&] { return !h.exists("Reload") && tab().text == "fn main() {}\n"; }));
    type_in_editor("// mine");
    h.press(ImGuiKey_Enter);
    h.frames(2);
    write_file(file, "// theirs\n");
    ASSERT_TRUE(h.frames_until([&] { return h.exists("Reload"); }));
    EXPECT_TRUE(h.exists("⚠️ File changed on disk:"));
    EXPECT_EQ(tab().text, "// mine\nfn main() {}\n") << "nothing is lost before the answer";

    h.click(c.answer);
    h.frames(2);
    EXPECT_FALSE(h.exists("Reload"));
    EXPECT_EQ(tab().text, c.text_after);
    EXPECT_EQ(tab().dirty(), c.dirty_after);
    EXPECT_EQ(read_file(file), "// theirs\n");
    if (c.dirty_after) {
      // The user has seen the change, so Save overwrites it without asking.
      h.press_native('S', true);
      h.frames(2);
      EXPECT_FALSE(h.exists("Overwrite it with the text of the tab?"));
      EXPECT_EQ(read_file(file), c.text_after);
    }
  }
}

TEST_F(DiskChanges, CompareShowsTheLinesThatDiffer) {
  type_in_editor("// mine");
  h.press(ImGuiKey_Enter);
  // The tab has its extra line first, the disk has its own last. A plus marks a line found in the
  // tab alone, a minus one found on disk alone, a space one they share.
  write_file(file, "fn main() {}\n// theirs\n");
  ASSERT_TRUE(h.frames_until([&] { return h.exists("Compare"); }));
  EXPECT_FALSE(h.exists("+// mine"));
  h.click("Compare");
  h.frames(2);
  EXPECT_TRUE(h.exists("+// mine"));
  EXPECT_TRUE(h.exists("-// theirs"));
  EXPECT_TRUE(h.exists(" fn main() {}"));
  h.click("Compare");
  h.frames(2);
  EXPECT_FALSE(h.exists("+// mine"));
}

TEST_F(DiskChanges, ADeletedFileIsMarkedAndSaveWritesItAgain) {
  fs::remove(file);
  // The dot shows although nothing was typed: with the file gone, the text counts as unsaved.
  ASSERT_TRUE(h.frames_until([&] { return h.exists("main.rs ● (deleted on disk)"); }));
  EXPECT_EQ(tab().text, "fn main() {}\n") << "the tab keeps the text";
  EXPECT_FALSE(app.may_close_window()) << "the text exists nowhere else";
  h.frames(2);
  // Refusing to close also brought up a dialog, which is cancelled before the save key is pressed.
  h.click("Cancel");
  h.frames(2);

  h.press_native('S', true);
  h.frames(2);
  EXPECT_EQ(read_file(file), "fn main() {}\n");
  EXPECT_TRUE(h.exists("main.rs"));
}

TEST_F(DiskChanges, TheWindowTitleMarksUnsavedWork) {
  EXPECT_EQ(app.window_title("OAKBENCH"), "OAKBENCH");
  type_in_editor("x");
  EXPECT_EQ(app.window_title("OAKBENCH"), "● OAKBENCH");
}

// A run that was killed left backups; the next start offers them.
TEST(RestoreOffer, RestoreBringsBackTheUnsavedTextAndDiscardForgetsIt) {
  for (const char* answer : {"♻️ Restore unsaved edits", "Discard"}) {
    SCOPED_TRACE(answer);
    testing::TempDir dir;
    const fs::path file = dir / "src" / "main.rs";
    write_file(file, "fn main() {}\n");
    const fs::path backups = dir / "state" / "backups";
    // What a killed run leaves: a backup in a folder whose lock nobody holds.
    {
      workspace::BackupStore crashed(backups);
      ASSERT_TRUE(crashed.write(7, file, "fn main() { /* unsaved */ }\n"));
      // Destroying the store lets go of the lock but keeps the backup, as a
      // kill does.
    }
    Settings settings;
    // The app looks for "backups" inside its state directory, so this must be the parent of the
    // folder used above, set before the app is built.
    settings.state_directory = dir / "state";
    MyApp app(settings);
    app.hot_exit.look_for_left_backups();
    GuiHarness h{app};
    h.frames(2);
    ASSERT_TRUE(h.exists("  " + path_display(file)));
    h.click(answer);
    h.frames(2);
    EXPECT_FALSE(h.exists("  " + path_display(file)));
    if (std::string(answer) == "Discard") {
      EXPECT_TRUE(app.documents.open_tabs.empty());
    } else {
      ASSERT_EQ(app.documents.open_tabs.size(), 1u);
      EXPECT_EQ(app.documents.open_tabs[0].text, "fn main() { /* unsaved */ }\n");
      EXPECT_TRUE(app.documents.open_tabs[0].dirty());
    }
    // Restoring fills the tab and leaves the file alone; writing it still takes a save.
    EXPECT_EQ(read_file(file), "fn main() {}\n");
    EXPECT_TRUE(workspace::BackupStore::left_behind(backups).empty()) << "offered once only";
  }
}

}  // namespace
}  // namespace oak

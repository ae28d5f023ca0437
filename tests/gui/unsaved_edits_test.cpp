// Unsaved edits are never dropped without a word: the dot on the tab, the
// question when such a tab closes, and one undo history per tab.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::read_file;
using testing::write_file;

class UnsavedEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(file, "fn main() {}\n");
    app.documents.open_tabs.push_back(Tab{file, "fn main() {}\n"});
    app.documents.active_tab = 0;
    h.frames(2);
  }

  void type_in_editor(const std::string& text) {
    h.frames(30);  // long after any earlier click: not a double click
    editor.click(0, 0);
    h.type(text);
    h.frames(2);  // the strip is drawn before the editor takes the keys
  }

  // The [X] of the only tab.
  void close_the_tab() {
    h.click("[X]");
    h.frames(2);
  }

  testing::TempDir dir;
  std::filesystem::path file = dir / "lib.rs";
  MyApp app;
  GuiHarness h{app};
  testing::EditorDriver editor{h};
};

TEST_F(UnsavedEdits, TheTabShowsADotUntilItIsSaved) {
  EXPECT_TRUE(h.exists("lib.rs"));
  type_in_editor("// x");
  EXPECT_TRUE(h.exists("lib.rs ●"));
  h.press_native('S', true);
  h.frames(2);
  EXPECT_EQ(read_file(file), "// xfn main() {}\n");
  EXPECT_TRUE(h.exists("lib.rs"));
  EXPECT_FALSE(h.exists("lib.rs ●"));
  // Typing the change away again is clean too.
  type_in_editor("y");
  h.press(ImGuiKey_Backspace);
  h.frames(2);
  EXPECT_TRUE(h.exists("lib.rs"));
}

TEST_F(UnsavedEdits, ATabWithoutEditsClosesAtOnce) {
  close_the_tab();
  EXPECT_TRUE(app.documents.open_tabs.empty());
  EXPECT_FALSE(h.exists("Don't Save"));
}

TEST_F(UnsavedEdits, ClosingADirtyTabAsksAndEachAnswerDoesWhatItSays) {
  struct Case {
    const char* answer;  // a button to click, or the name of the key pressed
    std::optional<ImGuiKey> key;  // none: click the button
    bool tab_stays;
    std::string on_disk;
  };
  const Case cases[] = {
      {"Cancel", std::nullopt, true, "fn main() {}\n"},
      {"Escape", ImGuiKey_Escape, true, "fn main() {}\n"},
      {"Don't Save", std::nullopt, false, "fn main() {}\n"},
      {"💾 Save", std::nullopt, false, "// mine\nfn main() {}\n"},
      {"Enter", ImGuiKey_Enter, false, "// mine\nfn main() {}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    write_file(file, "fn main() {}\n");
    if (app.documents.open_tabs.empty()) {
      app.documents.open_tabs.push_back(Tab{file, "fn main() {}\n"});
      app.documents.active_tab = 0;
      h.frames(2);
    }
    type_in_editor("// mine");
    h.press(ImGuiKey_Enter);
    close_the_tab();
    ASSERT_EQ(app.documents.open_tabs.size(), 1u) << "nothing closes before the answer";
    ASSERT_TRUE(h.exists("Save the changes to " + path_display(file) + "?"));
    if (c.key)
      h.press(*c.key);
    else
      h.click(c.answer);
    h.frames(2);
    EXPECT_EQ(app.documents.open_tabs.size(), c.tab_stays ? 1u : 0u);
    EXPECT_FALSE(h.exists("Don't Save"));
    EXPECT_EQ(read_file(file), c.on_disk);
    if (c.tab_stays) {
      EXPECT_TRUE(app.documents.open_tabs[0].dirty());
      app.documents.open_tabs.clear();
      app.documents.active_tab.reset();
      h.frames(2);
    }
  }
}

TEST_F(UnsavedEdits, ClosingTheWindowAsksOnceForAllUnsavedFiles) {
  EXPECT_TRUE(app.may_close_window()) << "nothing unsaved: the window just closes";
  type_in_editor("// mine ");
  const struct {
    const char* answer;
    bool closes;
    std::string on_disk;
  } answers[] = {
      {"Cancel", false, "fn main() {}\n"},
      {"💾 Save", true, "// mine fn main() {}\n"},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    EXPECT_FALSE(app.may_close_window());
    h.frames(2);
    ASSERT_TRUE(h.exists("These files have unsaved changes:"));
    EXPECT_TRUE(h.exists("  " + path_display(file)));
    h.click(a.answer);
    h.frames(2);
    EXPECT_EQ(app.window_close_confirmed(), a.closes);
    EXPECT_EQ(read_file(file), a.on_disk);
    EXPECT_FALSE(h.exists("These files have unsaved changes:"));
  }
}

TEST_F(UnsavedEdits, DontSaveLetsTheWindowCloseAndLeavesTheFile) {
  type_in_editor("// mine ");
  EXPECT_FALSE(app.may_close_window());
  h.frames(2);
  h.click("Don't Save");
  h.frames(1);
  EXPECT_TRUE(app.window_close_confirmed());
  EXPECT_EQ(read_file(file), "fn main() {}\n");
}

// Save never overwrites what another program wrote since the tab loaded the
// file without asking; a file deleted meanwhile is simply written again.
TEST_F(UnsavedEdits, SaveAsksBeforeOverwritingAChangeMadeOnDisk) {
  app.documents.open_tabs.clear();
  ASSERT_TRUE(workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file, 1 << 20));
  h.frames(2);
  type_in_editor("// mine ");
  write_file(file, "// written by another program\n");

  h.press_native('S', true);
  h.frames(2);
  ASSERT_TRUE(h.exists("Overwrite it with the text of the tab?"));
  h.click("Cancel");
  h.frames(2);
  EXPECT_EQ(read_file(file), "// written by another program\n");
  EXPECT_TRUE(app.documents.open_tabs[0].dirty());

  h.press_native('S', true);
  h.frames(2);
  h.click("Overwrite");
  h.frames(2);
  EXPECT_EQ(read_file(file), "// mine fn main() {}\n");
  EXPECT_FALSE(app.documents.open_tabs[0].dirty());

  // Saved, so the tab knows the file again: the next save does not ask.
  type_in_editor("x");
  h.press_native('S', true);
  h.frames(2);
  EXPECT_FALSE(h.exists("Overwrite it with the text of the tab?"));
  EXPECT_EQ(read_file(file), "x// mine fn main() {}\n");

  std::filesystem::remove(file);
  type_in_editor("y");
  h.press_native('S', true);
  h.frames(2);
  EXPECT_FALSE(h.exists("Overwrite it with the text of the tab?"));
  EXPECT_EQ(read_file(file), "yx// mine fn main() {}\n");
}

// "💾 Save Output to File" twice gives two tabs of output.txt; undo in one
// must never bring back the other's text.
TEST_F(UnsavedEdits, TwoTabsOfOnePathKeepTheirOwnUndoHistories) {
  testing::ScopedCwd cwd(dir.path());
  app.documents.open_tabs.clear();
  app.documents.active_tab.reset();
  app.output.set("first log\n");
  save_output_to_file(app);
  h.frames(2);
  app.output.set("second log\n");
  save_output_to_file(app);
  h.frames(2);
  h.click("Replace");
  h.frames(2);
  ASSERT_EQ(app.documents.open_tabs.size(), 2u);
  ASSERT_EQ(app.documents.active_tab, 1u);
  // The first tab has no edits, so it follows the file once the watch sees
  // the second save: an edit of its own, which its undo takes back.
  ASSERT_TRUE(h.frames_until([&] { return app.documents.open_tabs[0].text == "second log\n"; }));
  type_in_editor("typed ");
  ASSERT_EQ(app.documents.open_tabs[1].text, "typed second log\n");

  app.documents.active_tab = 0;
  h.frames(2);
  editor.click(0, 0);
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(app.documents.open_tabs[0].text, "first log\n");
  EXPECT_EQ(app.documents.open_tabs[1].text, "typed second log\n");
}

}  // namespace
}  // namespace oak

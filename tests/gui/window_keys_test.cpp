// The window's keys, pressed as a user would: F5 and Ctrl+B build, Ctrl+W
// closes the shown tab (asking about unsaved edits as its [X] does), Ctrl+Q
// quits (asking as the window's close button does), Ctrl+Tab and
// Ctrl+Shift+Tab walk the tabs; the menus show the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "build/build_job.hpp"
#include "support/fake_program.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::GuiHarness;
using testing::read_file;
using testing::write_file;

constexpr int kF5 = 294;
constexpr int kTab = 258;

// Hands the folder back so that a member initializer can create it and use it in one expression.
fs::path made(const fs::path& folder) {
  fs::create_directories(folder);
  return folder;
}

// Members are built in the order they stand and destroyed in reverse: the temporary folder
// outlives all that uses it, PATH and the working directory are set before the app starts, and the
// harness and drivers go before the app.
class WindowKeys : public ::testing::Test {
 protected:
  // Opens three tabs whose text equals their files on disk, so no test starts with unsaved edits;
  // a.rs is the shown one.
  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(work);
    write_file(work / "Cargo.toml", "[package]\nname = \"keys\"\n");
    for (const char* name : {"a.rs", "b.rs", "c.rs"}) {
      write_file(work / name, std::string("// ") + name + "\n");
      app.documents.open_tabs.push_back(Tab{work / name, std::string("// ") + name + "\n"});
    }
    app.documents.active_tab = 0;
    h.frames(2);
  }

  // An empty name stands for no active tab, so a comparison fails plainly instead of reading
  // through null.
  std::string active_name() const {
    const Tab* tab = app.documents.active();
    return tab ? tab->path.filename().string() : "";
  }

  // Clicks the very start of the text, so what is typed lands before the file's own line: "x"
  // turns "// a.rs" into "x// a.rs". The shown tab then has unsaved edits.
  void type_in_editor(const std::string& text) {
    h.frames(30);
    editor.click(0, 0);
    h.type(text);
    h.frames(2);
  }

  testing::TempDir dir;
  fs::path bin = dir / "bin";
  fs::path work = dir / "work";
  testing::ScopedPath path{{dir / "bin"}};
  // SetUp runs after the members are built, too late for this: the folder has to exist before it
  // can become the working directory.
  testing::ScopedCwd cwd{made(dir / "work")};
  MyApp app;
  GuiHarness h{app};
  testing::EditorDriver editor{h};
  testing::MenuDriver menus{h};
};

TEST_F(WindowKeys, F5AndCtrlBBuildTheProjectEvenWhileTheEditorHasTheKeyboard) {
  FakeProgram cargo(bin, "cargo", "echo built by key");
  const struct {
    const char* name;
    int key;
    bool ctrl;
  } presses[] = {{"F5", kF5, false}, {"Ctrl+B", 'B', true}};
  int runs = 0;
  for (const auto& p : presses) {
    SCOPED_TRACE(p.name);
    type_in_editor("x");
    h.press_native(p.key, p.ctrl);
    // The build goes on after the key press returns, so the count and the output are read only
    // once busy has cleared.
    ASSERT_TRUE(testing::wait_until_idle(app.busy));
    // One more run per key, 1 after F5 and 2 after Ctrl+B: a press that started two builds would
    // fail here.
    EXPECT_EQ(cargo.run_count(), ++runs);
    EXPECT_EQ(cargo.args(), std::vector<std::string>{"run"});
    EXPECT_EQ(cargo.cwd(), fs::canonical(work));
    EXPECT_NE(app.output.get().find("built by key"), std::string::npos) << app.output.get();
    h.frames(2);
  }
  // The key typed nothing into the file ("b" of Ctrl+B included).
  EXPECT_EQ(app.documents.open_tabs[0].text, "xx// a.rs\n");
}

TEST_F(WindowKeys, ABuildKeyWhileOtherWorkRunsStartsNothing) {
  FakeProgram cargo(bin, "cargo");
  app.busy.set(true);
  h.press_native(kF5);
  h.press_native('B', true);
  // Cleared before the frames below, so a press that had been kept for later would start its build
  // now and be caught.
  app.busy.set(false);
  h.frames(2);
  EXPECT_FALSE(build::project_running(app.build));
  EXPECT_FALSE(cargo.was_run());
}

TEST_F(WindowKeys, CtrlTabAndCtrlShiftTabWalkTheTabsAroundWithoutIndenting) {
  type_in_editor("y");
  // From a.rs forward: b.rs, c.rs, then round to a.rs; backward from there: round to c.rs, then
  // b.rs, which is still shown in the check after the loop.
  const struct {
    bool shift;
    const char* shown;
  } steps[] = {{false, "b.rs"}, {false, "c.rs"}, {false, "a.rs"}, {true, "c.rs"}, {true, "b.rs"}};
  for (const auto& s : steps) {
    h.press_native(kTab, true, s.shift);
    EXPECT_EQ(active_name(), s.shown) << (s.shift ? "Ctrl+Shift+Tab" : "Ctrl+Tab");
  }
  EXPECT_TRUE(h.exists("📝 Editing: " + path_display(work / "b.rs")));
  EXPECT_EQ(app.documents.open_tabs[0].text, "y// a.rs\n");
  EXPECT_EQ(app.documents.open_tabs[1].text, "// b.rs\n");
}

TEST_F(WindowKeys, CtrlWClosesTheShownTabAndAsksFirstWhenItHasEdits) {
  // a.rs is unedited and closes without a question; b.rs moves up to index 0 and is shown.
  h.press_native('W', true);
  EXPECT_EQ(app.documents.open_tabs.size(), 2u);
  EXPECT_EQ(active_name(), "b.rs");

  type_in_editor("// mine ");
  h.press_native('W', true);
  h.frames(2);
  ASSERT_TRUE(h.exists("Save the changes to " + path_display(work / "b.rs") + "?"));
  EXPECT_EQ(app.documents.open_tabs.size(), 2u) << "nothing closes before the answer";
  h.press_native('W', true);  // the question holds the keys
  EXPECT_EQ(app.documents.open_tabs.size(), 2u);
  h.click("💾 Save");
  h.frames(2);
  EXPECT_EQ(read_file(work / "b.rs"), "// mine // b.rs\n");
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(active_name(), "c.rs");

  h.press_native('W', true);
  EXPECT_TRUE(app.documents.open_tabs.empty());
  h.press_native('W', true);  // no tab: nothing to close, nothing breaks
  EXPECT_TRUE(app.documents.open_tabs.empty());
}

TEST_F(WindowKeys, CtrlQQuitsAtOnceWhenAllIsSavedAndAsksOtherwise) {
  type_in_editor("// mine ");
  h.press_native('Q', true);
  h.frames(2);
  EXPECT_FALSE(app.window_close_confirmed());
  ASSERT_TRUE(h.exists("These files have unsaved changes:"));
  h.click("Cancel");
  h.frames(2);
  EXPECT_FALSE(app.window_close_confirmed());
  EXPECT_FALSE(h.exists("These files have unsaved changes:"));

  // Cancel left the edit in place, so the second Ctrl+Q has to ask again.
  h.press_native('Q', true);
  h.frames(2);
  h.click("Don't Save");
  h.frames(1);
  EXPECT_TRUE(app.window_close_confirmed());
  EXPECT_EQ(read_file(work / "a.rs"), "// a.rs\n");
}

TEST(WindowKeysClean, CtrlQWithNothingUnsavedClosesTheWindow) {
  MyApp app;
  app.documents.open_tabs = {{"notes.txt", "notes"}};
  app.documents.active_tab = 0;
  GuiHarness h(app);
  h.frames(2);
  h.press_native('Q', true);
  EXPECT_TRUE(app.window_close_confirmed());
}

TEST_F(WindowKeys, TheFileMenuItemsDoWhatTheKeysDo) {
  menus.choose("📁 File", "Next Tab");
  EXPECT_EQ(active_name(), "b.rs");
  menus.choose("📁 File", "Previous Tab");
  EXPECT_EQ(active_name(), "a.rs");
  menus.choose("📁 File", "Close Tab");
  EXPECT_EQ(app.documents.open_tabs.size(), 2u);
  menus.choose("📁 File", "Quit");
  EXPECT_TRUE(app.window_close_confirmed());
}

}  // namespace
}  // namespace oak

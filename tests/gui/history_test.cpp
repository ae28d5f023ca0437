// "🕘 History": a kept version chosen in the list shows its diff against
// the file, and Restore puts it back as one undoable edit in the tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/my_app.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "workspace/file_history.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(History, SelectingAVersionShowsItsDiffAndRestorePutsItBackUndoably) {
  TempDir dir;
  const std::filesystem::path main_rs = dir / "project/src/main.rs";
  Settings settings;
  settings.state_directory = dir / "state";
  workspace::FileHistory history(dir / "state/history");
  ASSERT_TRUE(history.note_origin(main_rs, "fn main() { blink(); }\n", "blink the LED"));
  ASSERT_TRUE(history.record(main_rs, "fn main() { blink(); }\n"));
  ASSERT_TRUE(history.record(main_rs, "fn main() { other(); }\n"));
  write_file(main_rs, "fn main() { now(); }\n");

  MyApp app(settings);
  app.open_folders.set({dir / "project"});
  ASSERT_TRUE(workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, main_rs, 1 << 20));
  GuiHarness h(app);
  h.frames(3);
  h.click("🕘 History");
  h.frames(2);
  ASSERT_TRUE(h.exists("🕘 2 versions of main.rs"));
  ASSERT_TRUE(h.exists("#2  (prompt not known)"));
  h.click("#1  blink the LED");
  h.frames(2);
  EXPECT_TRUE(h.exists("#1 → now: - in that version, + in the file now"));

  h.click("Restore");
  h.frames(2);
  EXPECT_EQ(read_file(main_rs), "fn main() { blink(); }\n");
  EXPECT_EQ(app.documents.open_tabs[0].text, "fn main() { blink(); }\n");
  // The restored-over text is kept: it is the newest version now.
  ASSERT_TRUE(h.frames_until([&] { return h.exists("🕘 3 versions of main.rs"); }));
  EXPECT_TRUE(h.exists("The current file holds this version."));

  testing::EditorDriver editor(h);
  editor.click(0, 0);
  h.press(ImGuiKey_Z, true);
  h.frames(2);
  EXPECT_EQ(app.documents.open_tabs[0].text, "fn main() { now(); }\n");
}

}  // namespace
}  // namespace oak

/*
 * Checks that a window's folders, tabs, carets, panel widths and bottom view survive a restart,
 * and how the state file behind them is kept. The restart tests save a state by hand, build a new
 * MyApp on the same state directory, apply the command line's folder if there is one, and then
 * restore; that order decides which folder comes first. Other tests drive StateKeeper with times
 * they make up, so no test sleeps through a pause. The last ones feed text and folder lists to the
 * session functions without any window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/command_line.hpp"
#include "app/my_app.hpp"
#include "app/window_memory.hpp"
#include "editor/tab_editor.hpp"
#include "session/window_state.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::GuiHarness;
using testing::TempDir;

class WindowMemory : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the paths are ready. Nothing else here
  // creates the project folders: write_file has to make the parents too.
  WindowMemory() {
    for (const fs::path& f : {a, b, c}) testing::write_file(f, "one\ntwo\nthree\n");
  }
  // Each MyApp built from these settings acts as a new start of the program that finds the state
  // left in the given folder.
  Settings settings_in(const fs::path& state) {
    Settings s;
    s.state_directory = state;
    return s;
  }
  // A window as the last run left it: both folders, tabs a, b, c with
  // their carets, c active, the tree 310 wide and History shown.
  session::WindowState last_run() {
    session::WindowState s;
    s.folders = {project, other};
    // The second value is the caret as an offset into "one\ntwo\nthree\n": 4 is the start of
    // "two", 14 the end of the text, 13 just before the last line break.
    s.tabs = {{a, 4, 0, 0}, {b, 14, 0, 0}, {c, 13, 0, 0}};
    s.active_tab = 2;
    s.window = session::WindowState::Geometry{1000, 700, 20, 30};
    s.panels = {{"file_tree", 310.0f}};
    s.bottom_view = "🕘 History";
    return s;
  }

  TempDir dir;
  fs::path project = dir / "project";
  fs::path other = dir / "other";
  fs::path a = project / "a.txt";
  fs::path b = project / "src" / "b.rs";
  fs::path c = other / "c.txt";
  // Left uncreated on purpose of the tests that save into it: the first write has to make the
  // folder.
  fs::path state_dir = dir / "state";
};

TEST_F(WindowMemory, ARestartBringsBackFoldersTabsCaretsPanelsAndTheBottomView) {
  ASSERT_TRUE(session::save(session::state_file(state_dir), last_run()));
  MyApp app(settings_in(state_dir));
  apply_command_line_folder(app, project);
  restore_window_state(app, project);
  // The project is named both by the command line and by the saved state, yet must be listed once.
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{project, other})) << "the command line's folder once";
  {
    // The folder asked for now stays first: a generation writes into it.
    MyApp second(settings_in(state_dir));
    apply_command_line_folder(second, other);
    restore_window_state(second, other);
    EXPECT_EQ(second.open_folders.get(), (std::vector<fs::path>{other, project}));
  }
  ASSERT_EQ(app.documents.open_tabs.size(), 3u);
  EXPECT_EQ(app.documents.active_tab, 2u);
  // An empty log means that nothing was left out of the restore.
  EXPECT_EQ(app.output.get(), "");

  GuiHarness h(app);
  h.frames(3);
  EXPECT_FLOAT_EQ(ImGui::FindWindowByName("file_tree")->Size.x, 310.0f);
  EXPECT_EQ(app.bottom_views.shown(), "🕘 History");
  // Typing goes on at each tab's caret, c first: it has the keyboard.
  h.type("#");
  // Ctrl+Tab goes from c, the last tab, round to a and then to b, so each tab gets one "#" at its
  // own caret.
  for (int i = 0; i < 2; ++i) {
    h.press(ImGuiKey_Tab, true);
    h.frames(2);
    h.type("#");
  }
  EXPECT_EQ(app.documents.open_tabs[0].text, "one\n#two\nthree\n");
  EXPECT_EQ(app.documents.open_tabs[1].text, "one\ntwo\nthree\n#");
  EXPECT_EQ(app.documents.open_tabs[2].text, "one\ntwo\nthree#\n");
}

TEST_F(WindowMemory, WhatIsGoneIsLeftOutWithALineInTheLog) {
  ASSERT_TRUE(session::save(session::state_file(state_dir), last_run()));
  // This removes c.txt along with its folder, so the folder and the tab each need a line of their
  // own in the log.
  fs::remove_all(other);
  MyApp app(settings_in(state_dir));
  restore_window_state(app, std::nullopt);
  EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{project});
  ASSERT_EQ(app.documents.open_tabs.size(), 2u);
  // The saved index 2 pointed at c; with only a and b left, it falls back to 1.
  EXPECT_EQ(app.documents.active_tab, 1u) << "the tab before the gone active one";
  const std::string log = app.output.get();
  EXPECT_NE(log.find("⚠️ Left out " + other.string() + ": the folder no longer exists"), std::string::npos) << log;
  EXPECT_NE(log.find("⚠️ Left out " + c.string() + ": the file no longer exists"), std::string::npos) << log;
  EXPECT_EQ(app.current_folder, project) << "without a command-line folder the first one is built";
}

TEST_F(WindowMemory, AStateFileThatIsNotJsonIsNamedInTheLogAndTheWindowStartsAfresh) {
  testing::write_file(session::state_file(state_dir), "{ not json");
  MyApp app(settings_in(state_dir));
  apply_command_line_folder(app, project);
  restore_window_state(app, project);
  // The command line's folder was applied before the failed restore and must outlast it.
  EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{project});
  EXPECT_TRUE(app.documents.open_tabs.empty());
  EXPECT_NE(app.output.get().find("⚠️ The window's state in " + session::state_file(state_dir).string() +
                                  " was not restored: not JSON"),
            std::string::npos)
      << app.output.get();
}

// After a crash the backed-up edits land in the restored tab of their file.
TEST_F(WindowMemory, RestoredUnsavedEditsLandInTheRestoredTabs) {
  ASSERT_TRUE(session::save(session::state_file(state_dir), last_run()));
  MyApp app(settings_in(state_dir));
  apply_command_line_folder(app, project);
  restore_window_state(app, project);
  workspace::restore_in_tabs(app.documents.open_tabs, app.documents.active_tab, b, "unsaved", 1 << 20);
  // b was already open, so the edits replace its text at index 1 and no fourth tab appears.
  ASSERT_EQ(app.documents.open_tabs.size(), 3u);
  EXPECT_EQ(app.documents.open_tabs[1].text, "unsaved");
  EXPECT_TRUE(app.documents.open_tabs[1].dirty());
}

// What the window shows is written once it changed, at most once per
// pause, and the write replaces the file whole.
TEST_F(WindowMemory, TheStateIsWrittenWhenItChangesAtMostOncePerPause) {
  using namespace std::chrono_literals;
  const fs::path file = session::state_file(state_dir);
  session::StateKeeper keeper(file, 1000ms);
  const auto t0 = session::StateKeeper::Clock::now();
  session::WindowState s = last_run();
  // The first tick has no earlier write to wait for: it saves at once and leaves nothing due.
  EXPECT_FALSE(keeper.tick(s, t0).due);
  auto loaded = session::load(file);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, s);

  s.tabs[0].caret = 1;
  // Only 200 ms after the first write, the change has to wait; what is due is counted from that
  // write, not from the change.
  const auto pending = keeper.tick(s, t0 + 200ms);
  ASSERT_TRUE(pending.due);
  EXPECT_EQ(*pending.due, t0 + 1000ms);
  EXPECT_EQ((*session::load(file))->tabs[0].caret, 4u) << "written before the pause was over";
  EXPECT_FALSE(keeper.tick(s, t0 + 1000ms).due);
  EXPECT_EQ((*session::load(file))->tabs[0].caret, 1u);

  s.bottom_view = "📜 Output";
  // The last write was at 1000 ms, so this change is still inside the pause and only flush brings
  // it to the file early.
  keeper.tick(s, t0 + 1100ms);
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ((*session::load(file))->bottom_view, "📜 Output") << "closing writes what is pending";
  for (const auto& entry : fs::directory_iterator(state_dir))
    EXPECT_EQ(entry.path().filename(), "window.json") << "a temporary file was left behind";
}

TEST_F(WindowMemory, AnUnwritableStateIsToldOnce) {
  // A plain file stands where the folder should be, so the write fails whatever the user's rights,
  // even for root.
  testing::write_file(dir / "blocker", "");
  session::StateKeeper keeper(dir / "blocker" / "window.json", std::chrono::milliseconds(0));
  session::WindowState s = last_run();
  const auto now = session::StateKeeper::Clock::now();
  const auto first = keeper.tick(s, now);
  ASSERT_TRUE(first.failure);
  EXPECT_TRUE(first.failure->starts_with("❌ The window's state was not saved: ")) << *first.failure;
  // Gives the second tick something new to save; with a pause of zero it need not wait, and the
  // failure must not be told again.
  s.active_tab = 0;
  EXPECT_FALSE(keeper.tick(s, now).failure);
}

TEST(WindowStateText, KeepsWhatItCanOfAFileFromAnotherVersion) {
  struct Case {
    const char* text;
    std::size_t tabs;
    bool window;
    std::optional<std::size_t> active;
  };
  // First case: of three tabs only the one with a text path stays. Second: index 5 is past the
  // single tab and the width is no number, so both are dropped. Third: a size without a position
  // is enough for a window, while a negative width, a text width and an unknown key are passed
  // over.
  const Case cases[] = {
      {R"({"tabs":[{"path":"/p/a"},{"caret":3},{"path":7}],"active_tab":0})", 1, false, 0},
      {R"({"tabs":[{"path":"/p/a"}],"active_tab":5,"window":{"width":"wide"}})", 1, false, std::nullopt},
      {R"({"window":{"width":900,"height":600},"panels":{"file_tree":-4,"x":"y"},"future":true})", 0, true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = session::from_text(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tabs.size(), c.tabs);
    EXPECT_EQ(s->window.has_value(), c.window);
    EXPECT_EQ(s->active_tab, c.active);
    EXPECT_TRUE(s->panels.empty());
  }
  // Valid JSON that is not an object is refused, as is empty text.
  EXPECT_FALSE(session::from_text("[1, 2]"));
  EXPECT_FALSE(session::from_text(""));
}

TEST(WindowStateText, RecentFoldersAreUniqueNewestFirstAndBounded) {
  session::WindowState s;
  // Twelve folders, /f0 to /f11, then /f5 once more: it moves to the front, ahead of /f11, and is
  // not listed twice. The list must come out full, so the test holds only for a bound of twelve or
  // less.
  for (int i = 0; i < 12; ++i) session::remember_recent(s, "/f" + std::to_string(i));
  session::remember_recent(s, "/f5");
  ASSERT_EQ(s.recent_folders.size(), session::kMaxRecentFolders);
  EXPECT_EQ(s.recent_folders[0], "/f5");
  EXPECT_EQ(s.recent_folders[1], "/f11");
  EXPECT_EQ(std::count(s.recent_folders.begin(), s.recent_folders.end(), fs::path("/f5")), 1);
}

}  // namespace
}  // namespace oak

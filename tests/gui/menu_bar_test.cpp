// The menu bar as a user drives it: menus opened by their titles, items
// clicked by label, external tools replaced by fakes on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::EditorDriver;
using testing::FakeProgram;
using testing::GuiHarness;
using testing::MenuDriver;
using testing::read_file;
using testing::ScopedCwd;
using testing::ScopedPath;
using testing::sh_quote;
using testing::TempDir;
using testing::wait_until;
using testing::wait_until_idle;
using testing::write_file;

// The tests find and click items by these strings, so a label reworded in the menus has to be
// reworded here too.
constexpr char kFile[] = "📁 File";
constexpr char kEdit[] = "📝 Edit";
constexpr char kRun[] = "▶ Run";
constexpr char kTerminal[] = "🖥 Terminal";
constexpr char kSaveFile[] = "💾 Save File";
constexpr char kSaveOutput[] = "💾 Save Output to File";
constexpr char kOpenFolder[] = "📂 Open Folder";
constexpr char kCopy[] = "📋 Copy Current File";
constexpr char kPaste[] = "📥 Paste to Current File";
constexpr char kFind[] = "Find";
constexpr char kReplace[] = "Replace";
constexpr char kGoToLine[] = "Go to Line";
constexpr char kRunPrompt[] = "▶ Run Prompt";
// Named by the folder it builds: the tests' working directory unless a test
// says otherwise.
constexpr char kBuildRun[] = "🔧 Build & Run Project (work)";
constexpr char kStop[] = "⏹ Stop";
constexpr char kFixWithModel[] = "🩹 Fix with Model";
constexpr char kNewConversation[] = "🧹 New Conversation";
constexpr char kRestore[] = "↩ Restore Previous main.rs";
constexpr char kToggleTerminal[] = "🖥 Toggle Terminal";
constexpr char kCloseTab[] = "Close Tab";
constexpr char kNextTab[] = "Next Tab";
constexpr char kPreviousTab[] = "Previous Tab";
constexpr char kQuit[] = "Quit";

// Paths are relative to the project folder, that is, the one holding src. There are nine of them,
// and the run-prompt test expects the status to say 9, so a file added here changes that message
// as well.
constexpr const char* kBoardFiles[] = {"Cargo.toml",     "README.md", "build.rs", ".cargo/config.toml",
                                       "calculate-memory.rhai", "memory.x", "cargo-generate.toml",
                                       "LICENSE-MIT",    "LICENSE-APACHE"};

// Creates missing parents too and hands the path back, which lets a member or a const local be
// declared and created in one step. A folder that is already there is no error.
fs::path make_dir(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

// Everything in `folder`, by name, so a stray temporary file shows.
std::vector<std::string> entries(const fs::path& folder) {
  // Looks one level deep and includes dot files. The folder has to exist, as directory_iterator
  // throws otherwise.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // The iterator promises no order, and callers compare the result with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of fakes that is the whole PATH, and a working directory of its
// own, both for the test's lifetime; the application is made after them so
// that its start-up folder is that working directory.
class MenuBar : public ::testing::Test {
 protected:
  // rustfmt stand-in: marks the text so a formatted save can be told apart.
  void fake_rustfmt() {
    // The body prints a marker line and then the text it was given, which it reads from
    // .rustfmt.stdin in bin, so it depends on FakeProgram having put standard input there. cat
    // needs its full path because PATH holds nothing but bin. The FakeProgram object is a
    // temporary, so the script has to stay in bin after that object is gone.
    FakeProgram(bin, "rustfmt", "printf '// formatted\\n'; /bin/cat " + sh_quote((bin / ".rustfmt.stdin").string()));
  }
  // zenity stand-in that "chooses" `folder`.
  FakeProgram fake_zenity(const fs::path& folder) {
    // The path is quoted for the shell because a test may choose a folder with a space in its
    // name, such as "chosen project". The object is returned so that a test can look at the
    // arguments the picker was given.
    return FakeProgram(bin, "zenity", "printf '%s\\n' " + sh_quote(folder.string()));
  }
  // Puts the tab straight into the document state without touching the disk. The file need not
  // exist and may hold other text than the tab, which the failing-save and permission tests rely
  // on. Tabs pile up over repeated calls, and the newest becomes the active one.
  void open_tab(const fs::path& path, const std::string& text) {
    app.documents.open_tabs.push_back(Tab{path, text});
    app.documents.active_tab = app.documents.open_tabs.size() - 1;
    h.frames(2);
  }

  // Declaration order matters here. bin and work are created inside dir, and destruction runs
  // backwards, so the harness and the application go while PATH, the working directory and the
  // folder are still the test's own.
  TempDir dir;
  fs::path bin = make_dir(dir / "bin");
  fs::path work = make_dir(dir / "work");
  ScopedPath path{{bin}};
  ScopedCwd cwd{work};
  MyApp app;
  GuiHarness h{app};
  MenuDriver menus{h};
};

TEST_F(MenuBar, ShowsTheFourMenusThenTheBoardButtonFromLeftToRight) {
  h.frames(2);
  // Starts below zero so that a first title drawn at x = 0 still passes the strict comparison.
  float last_x = -1;
  for (const char* title : {kFile, kEdit, kRun, kTerminal, "🚀 Start"}) {
    const auto item = h.find(title);
    ASSERT_TRUE(item) << title;
    EXPECT_EQ(item->window, "top_panel") << title;
    EXPECT_GT(item->rect.Min.x, last_x) << title;
    last_x = item->rect.Min.x;
  }
}

TEST_F(MenuBar, EachMenuListsItsItemsInOrder) {
  const struct {
    const char* title;
    std::vector<const char*> items;
  } menus_and_items[] = {
      {kFile, {kSaveFile, kSaveOutput, kOpenFolder, kCloseTab, kNextTab, kPreviousTab, kQuit}},
      {kEdit, {kCopy, kPaste, kFind, kReplace, kGoToLine}},
      {kRun, {kRunPrompt, kBuildRun, kStop, kFixWithModel, kNewConversation, kRestore}},
      {kTerminal, {kToggleTerminal}},
  };
  // The union of the four lists above, 7 + 5 + 6 + 1 = 19 labels. A new item has to be entered in
  // both places: the table checks that it is shown, this list that it does not turn up under
  // another title.
  const std::vector<const char*> all = {kSaveFile, kSaveOutput,   kOpenFolder,      kCopy,      kPaste,
                                        kFind,     kReplace,      kGoToLine,        kRunPrompt, kBuildRun,
                                        kStop,     kFixWithModel, kNewConversation, kRestore,   kToggleTerminal,
                                        kCloseTab, kNextTab,      kPreviousTab,     kQuit};
  h.frames(2);
  for (const auto& menu : menus_and_items) {
    menus.open(menu.title);
    float last_y = -1;
    std::string window;
    for (const char* label : menu.items) {
      const auto item = h.find(label);
      ASSERT_TRUE(item) << menu.title << " / " << label;
      EXPECT_GT(item->rect.Min.y, last_y) << label;
      last_y = item->rect.Min.y;
      // The first item decides which window the rest must share; the check after the loop then
      // makes sure this is a drop-down and not the bar itself.
      if (window.empty()) window = item->window;
      EXPECT_EQ(item->window, window) << label;
    }
    EXPECT_NE(window, "top_panel");
    // The string_view makes std::find compare the text of the labels; two plain const char
    // pointers would be compared by address.
    for (const char* other : all)
      if (std::find(menu.items.begin(), menu.items.end(), std::string_view(other)) == menu.items.end())
        EXPECT_FALSE(h.exists(other)) << other << " shown in " << menu.title;
    // Without this the items of one menu could still be on screen when the next one is checked for
    // strangers.
    menus.close_all();
  }
}

// Which items close their drop-down and which leave it open, each under the
// condition that decides it.
TEST(MenuBarClosing, ItemsCloseTheirMenuOrLeaveItOpen) {
  // A plain TEST and not the fixture, because each case makes a fresh application and harness in
  // the loop, while the folders, fakes, PATH and working directory are set up once and outlive
  // them.
  TempDir dir;
  const fs::path bin = make_dir(dir / "bin");
  const fs::path work = make_dir(dir / "work");
  const fs::path chosen = make_dir(dir / "chosen");
  // Makes the working directory a project, so that Build & Run has something to build and its
  // label ends in "(work)".
  write_file(work / "Cargo.toml", "[package]\nname = \"p\"\n");
  FakeProgram cargo(bin, "cargo");
  FakeProgram zenity(bin, "zenity", "printf '%s\\n' " + sh_quote(chosen.string()));
  ScopedPath path({bin});
  ScopedCwd cwd(work);

  const struct {
    const char* title;
    const char* item;
    std::function<void(MyApp&)> before;
    bool stays_open;
  } cases[] = {
      {kFile, kSaveFile, {}, false},
      {kFile, kSaveOutput, {}, false},
      {kFile, kOpenFolder, {}, true},
      {kFile, kCloseTab, {}, false},
      {kFile, kQuit, {}, false},
      {kEdit, kCopy, {}, false},
      {kEdit, kPaste, {}, false},
      {kEdit, kFind, {}, false},
      {kEdit, kGoToLine, {}, false},
      {kRun, kRunPrompt, [](MyApp& a) { a.prompt = "a GPIO blinker"; }, false},
      {kRun, kBuildRun, {}, false},
      {kRun, kRunPrompt, [](MyApp& a) { a.busy.set(true); }, true},
      {kRun, kBuildRun, [](MyApp& a) { a.busy.set(true); }, true},
      {kRun, kStop, {}, true},          // nothing is running: the item is disabled
      {kRun, kFixWithModel, {}, true},  // no build, nothing to fix: disabled too
      {kTerminal, kToggleTerminal, {}, false},
  };
  for (const auto& c : cases) {
    MyApp app;
    // Gives Save, Copy, Paste and Close Tab a tab to act on. The file is not a main.rs, so saving
    // it involves neither the formatter nor the board files.
    app.documents.open_tabs = {{work / "notes.txt", "notes"}};
    app.documents.active_tab = 0;
    // Most rows leave the function empty, and calling an empty std::function throws.
    if (c.before) c.before(app);
    GuiHarness h(app);
    MenuDriver menus(h);
    h.frames(2);
    menus.choose(c.title, c.item);
    EXPECT_EQ(menus.is_open(c.title), c.stays_open) << c.item;
    EXPECT_EQ(h.exists(c.item), c.stays_open) << c.item;
    // busy was set by hand in some rows, so it says nothing about a real build. The wait therefore
    // asks project_running, and a cargo started by one case has ended before that case's
    // application is destroyed.
    app.busy.set(false);
    EXPECT_TRUE(wait_until([&] { return !build::project_running(app.build); })) << c.item;
  }
}

TEST_F(MenuBar, EscapeClosesAnOpenMenuWithoutActing) {
  h.frames(2);
  for (const char* title : {kFile, kEdit, kRun, kTerminal}) {
    menus.open(title);
    ASSERT_TRUE(menus.is_open(title)) << title;
    h.press(ImGuiKey_Escape);
    EXPECT_FALSE(menus.is_open(title)) << title;
  }
  // Both hold their starting values, so Escape neither toggled the terminal nor opened a tab.
  EXPECT_TRUE(app.show_terminal);
  EXPECT_TRUE(app.documents.open_tabs.empty());
}

// --- File ------------------------------------------------------------------

TEST_F(MenuBar, SaveFileFormatsOnlyAProjectsMainSourceAndWritesItsBoardFiles) {
  fake_rustfmt();
  const struct {
    const char* path;  // under the temporary folder
    bool main_source;
  } cases[] = {
      {"proj/src/main.rs", true},
      {"proj/lib/main.rs", false},  // main.rs, but not in src
      {"proj/src/util.rs", false},
      {"proj/src/main.rs.bak", false},
  };
  const std::string text = "fn main(){println!(\"hi\");}\n";
  for (const auto& c : cases) {
    const fs::path file = dir / c.path;
    // Two levels up from the file: proj/src/main.rs and proj/lib/main.rs both give proj, so each
    // row looks for the board files in the same folder.
    const fs::path project = file.parent_path().parent_path();
    // The first row fills proj with board files. Left there, they would make the later rows, which
    // expect none, fail.
    fs::remove_all(dir / "proj");
    make_dir(file.parent_path());
    // Reset for the same reason: the project remembered from the first row would otherwise still
    // be set when the others expect nullopt.
    app.build.last_saved_project.reset();
    open_tab(file, text);
    menus.choose(kFile, kSaveFile);

    const std::string expected = c.main_source ? "// formatted\n" + text : text;
    EXPECT_EQ(read_file(file), expected) << c.path;
    // The tab has to take over the formatted text too, or it would differ from the file just
    // written. back() is this row's tab, since earlier rows left theirs open.
    EXPECT_EQ(app.documents.open_tabs.back().text, expected) << c.path;
    for (const char* board_file : kBoardFiles)
      EXPECT_EQ(fs::exists(project / board_file), c.main_source) << c.path << ": " << board_file;
    EXPECT_EQ(app.build.last_saved_project, c.main_source ? std::optional(project) : std::nullopt) << c.path;
  }
}

TEST_F(MenuBar, SaveFileWithoutFormatterSavesTheTextAsItIs) {
  // No rustfmt on PATH at all.
  const fs::path file = dir / "proj/src/main.rs";
  make_dir(file.parent_path());
  open_tab(file, "fn main(){}\n");
  menus.choose(kFile, kSaveFile);
  EXPECT_EQ(read_file(file), "fn main(){}\n");
  // Formatting and writing the board files are separate steps: a missing formatter skips the first
  // and leaves the second in place.
  EXPECT_TRUE(fs::exists(dir / "proj/memory.x"));
}

TEST_F(MenuBar, CtrlSSavesTheActiveTabWhileTheEditorHasFocus) {
  fake_rustfmt();
  const fs::path file = dir / "proj/src/main.rs";
  make_dir(file.parent_path());
  open_tab(file, "fn main() {}\n");
  EditorDriver editor(h);
  // Column 3 of "fn main() {}" lies between the space and the m, so the typed x gives "fn xmain()
  // {}". The click also gives the editor the focus the shortcut depends on.
  editor.click(0, 3);
  h.type("x");
  h.press_native('S', /*ctrl=*/true);
  EXPECT_EQ(read_file(file), "// formatted\nfn xmain() {}\n");
  EXPECT_EQ(app.documents.open_tabs[0].text, "// formatted\nfn xmain() {}\n");
  // The application started in work; saving a main source moved the build to that file's project.
  EXPECT_EQ(build_folder(app), dir / "proj");
}

// The reasons are the system's texts for EISDIR and ENOENT. The first row is a main source with a
// formatter available, so it also shows that a failing save does not go on to write board files.
TEST_F(MenuBar, AFailedSaveIsReportedAndWritesNothing) {
  fake_rustfmt();
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"proj/src/main.rs", "Is a directory"},  // made a folder below
      {"proj/gone/notes.txt", "No such file or directory"},
  };
  make_dir(dir / "proj/src/main.rs");
  for (const auto& c : cases) {
    const fs::path file = dir / c.path;
    // Clears the previous row's message, so what is compared below comes from this save.
    app.status.set("Idle");
    open_tab(file, "fn main(){}\n");
    menus.choose(kFile, kSaveFile);
    EXPECT_EQ(app.status.get(), "❌ Failed to save " + file.string() + ": " + c.reason);
    EXPECT_EQ(app.current_folder, work) << c.path;
  }
  // Lists the folders exactly: no board files, no temporary file left over, and no "gone" folder
  // made on the way.
  EXPECT_EQ(entries(dir / "proj"), std::vector<std::string>{"src"});
  EXPECT_EQ(entries(dir / "proj/src"), std::vector<std::string>{"main.rs"});
  EXPECT_TRUE(fs::is_empty(dir / "proj/src/main.rs"));
}

TEST_F(MenuBar, ASuccessfulSaveReplacesAnEarlierFailure) {
  const fs::path file = dir / "proj/notes.txt";
  open_tab(file, "notes\n");
  menus.choose(kFile, kSaveFile);
  EXPECT_EQ(app.status.get(), "❌ Failed to save " + file.string() + ": No such file or directory");
  // Saving does not create missing parents. Once the folder is there, the same tab can be saved
  // again, so the failure cost the user nothing.
  make_dir(file.parent_path());
  menus.choose(kFile, kSaveFile);
  EXPECT_EQ(app.status.get(), "✅ Saved " + file.string());
  EXPECT_EQ(read_file(file), "notes\n");
}

// Lowers the largest file this process may write, so a write stops part way
// as it would on a full disk.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, not for one file, so an object of this class should
  // live no longer than the write under test.
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG instead,
    // which the application can report. This has to come before the limit is lowered.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starting from the old values leaves the hard limit alone. Just the soft limit is lowered,
    // and an ordinary process may raise that again, which the destructor needs.
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Undoes the steps in reverse: the limit goes back first, so at no moment is the low limit in
  // force with the default, fatal signal action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST_F(MenuBar, ASaveCutShortLeavesTheOldFileWhole) {
  const fs::path file = dir / "proj/notes.txt";
  write_file(file, "the old text\n");
  // 64 * 1024 = 65536 bytes against a limit of 4096, so the write cannot get beyond the first
  // sixteenth.
  open_tab(file, std::string(64 * 1024, 'x'));
  {
    // The inner block ends the limit right after the save, before the checks and whatever the test
    // runner writes.
    FileSizeLimit limit(4096);
    menus.choose(kFile, kSaveFile);
  }
  EXPECT_EQ(app.status.get(), "❌ Failed to save " + file.string() + ": File too large");
  EXPECT_EQ(read_file(file), "the old text\n");
  // The part that did fit must not stay behind as a second file.
  EXPECT_EQ(entries(dir / "proj"), std::vector<std::string>{"notes.txt"});
  // The edit is still in the tab, so the user can save it elsewhere.
  EXPECT_EQ(app.documents.open_tabs[0].text.size(), 64u * 1024u);
}

TEST_F(MenuBar, SaveFileKeepsTheFilesPermissions) {
  const fs::path script = dir / "tool.sh";
  write_file(script, "#!/bin/sh\n");
  // Mode 0740. A newly created file does not normally come with execute bits, so finding the same
  // mode afterwards shows that the save carried it over and did not fall back to a default.
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read, fs::perm_options::replace);
  open_tab(script, "#!/bin/sh\necho hi\n");
  menus.choose(kFile, kSaveFile);
  EXPECT_EQ(read_file(script), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(fs::status(script).permissions(), fs::perms::owner_all | fs::perms::group_read);
}

TEST_F(MenuBar, SaveOutputTwiceGivesTwoTabsAndTheLatestLog) {
  app.output.set("first log");
  menus.choose(kFile, kSaveOutput);
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(app.documents.open_tabs[0].text, "first log");
  app.output.set("second log");
  menus.choose(kFile, kSaveOutput);
  EXPECT_EQ(read_file(work / "output.txt"), "first log") << "replaced before the user was asked";
  // This is the button of the question about overwriting. The Edit menu has an item with the same
  // label, but that menu is closed here, so the click is not ambiguous.
  h.click("Replace");
  h.frames(2);
  EXPECT_EQ(read_file(work / "output.txt"), "second log");
  EXPECT_EQ(app.status.get(), "✅ Output saved to output.txt");
  ASSERT_EQ(app.documents.open_tabs.size(), 2u);
  // The tabs keep the relative name, which leads to work / "output.txt" because the fixture made
  // work the working directory.
  EXPECT_EQ(app.documents.open_tabs[0].path, "output.txt");
  EXPECT_EQ(app.documents.open_tabs[1].path, "output.txt");
  EXPECT_EQ(app.documents.open_tabs[1].text, "second log");
  EXPECT_EQ(app.documents.active_tab, 1u);
  // The first tab has no edits of its own, so it follows its file once the
  // watch sees the second save.
  EXPECT_TRUE(h.frames_until([&] { return app.documents.open_tabs[0].text == "second log"; })) << app.documents.open_tabs[0].text;
}

TEST_F(MenuBar, SaveOutputThatCannotWriteSaysWhyAndOpensNoTab) {
  // A folder in the place of the output file makes the write fail whatever the user's rights are.
  make_dir(work / "output.txt");
  app.output.set("log");
  menus.choose(kFile, kSaveOutput);
  EXPECT_EQ(app.status.get(), "❌ Failed to save: Is a directory");
  EXPECT_TRUE(app.documents.open_tabs.empty());
  EXPECT_EQ(entries(work), std::vector<std::string>{"output.txt"});
}

TEST_F(MenuBar, OpenFolderWithNoFolderOpenShowsTheChosenFolderHere) {
  const fs::path chosen = make_dir(dir / "chosen project");
  FakeProgram zenity = fake_zenity(chosen);
  const fs::path start = app.current_folder;
  menus.choose(kFile, kOpenFolder);
  EXPECT_EQ(zenity.args(), (std::vector<std::string>{"--file-selection", "--directory"}));
  EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{chosen});
  // Opening a folder adds it to the open ones without moving the application's own current folder.
  EXPECT_EQ(app.current_folder, start);
  EXPECT_TRUE(menus.is_open(kFile));
}

// A chosen folder joins the open ones, once, and heads the recent folders
// that the in-window browser offers.
TEST_F(MenuBar, OpenFolderWithAFolderOpenAddsTheChosenOneAndRemembersIt) {
  const fs::path chosen = make_dir(dir / "other project");
  fake_zenity(chosen);
  const fs::path first = make_dir(dir / "first");
  app.open_folders.set({first});

  menus.choose(kFile, kOpenFolder);
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{first, chosen}));
  EXPECT_EQ(app.window_memory.restored().recent_folders.front(), chosen);
  EXPECT_TRUE(menus.is_open(kFile));
  menus.close_all();
  menus.choose(kFile, kOpenFolder);
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{first, chosen})) << "a folder is open once";
}

TEST_F(MenuBar, OpenFolderCancelledChangesNothing) {
  FakeProgram zenity(bin, "zenity", "exit 1");
  menus.choose(kFile, kOpenFolder);
  EXPECT_TRUE(zenity.was_run());
  EXPECT_TRUE(app.open_folders.get().empty());
  app.open_folders.set({dir / "first"});
  menus.choose(kFile, kOpenFolder);
  EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{dir / "first"});
  // "first" is listed because it was open, not because it was picked; the cancelled dialog added
  // nothing.
  EXPECT_EQ(app.window_memory.restored().recent_folders, std::vector<fs::path>{dir / "first"});
}

// zenity first, then kdialog: status 1 is the user's Cancel, any other
// failure hands over to the next picker and at last to the window's browser.
TEST_F(MenuBar, OpenFolderAsksThePickersInTurn) {
  const fs::path chosen = make_dir(dir / "chosen");
  const std::string prints_chosen = "printf '%s\\n' " + sh_quote(chosen.string());
  // opened and browser are separate answers because a cancel gives neither. For example, "exit 1"
  // from zenity ends the matter although kdialog would have printed a folder, while "exit 127"
  // followed by "exit 2" runs through both pickers and ends in the browser. The kill row stands
  // for a picker that dies from a signal and so has no exit status of its own.
  const struct {
    std::optional<std::string> zenity;  // body of the fake; none: not installed
    std::optional<std::string> kdialog;
    bool opened;
    bool browser;
  } cases[] = {
      {prints_chosen, "exit 1", true, false},
      {"exit 1", prints_chosen, false, false},  // cancelled in zenity
      {std::nullopt, prints_chosen, true, false},
      {"exit 127", prints_chosen, true, false},  // zenity cannot start its toolkit
      {"/bin/kill -9 $$", prints_chosen, true, false},
      {"exit 127", std::nullopt, false, true},
      {"exit 127", "exit 2", false, true},
      {"exit 0", std::nullopt, false, false},  // nothing printed: nothing chosen
  };
  for (const auto& c : cases) {
    // A fake left from the previous row would count as installed. Removing a file that is not
    // there just returns false, so the first row needs no special case.
    fs::remove(bin / "zenity");
    fs::remove(bin / "kdialog");
    if (c.zenity) FakeProgram(bin, "zenity", *c.zenity);
    if (c.kdialog) FakeProgram(bin, "kdialog", *c.kdialog);
    app.open_folders.set({});
    app.folder_browser.open = false;
    menus.close_all();
    const std::string label = c.zenity.value_or("-") + " / " + c.kdialog.value_or("-");
    menus.choose(kFile, kOpenFolder);
    // The browser is a window of its own and needs a further frame before it can be found on
    // screen.
    h.frame();
    EXPECT_EQ(app.open_folders.get(), c.opened ? std::vector<fs::path>{chosen} : std::vector<fs::path>{}) << label;
    EXPECT_EQ(h.exists("Open This Folder"), c.browser) << label;
  }
}

TEST_F(MenuBar, WithoutAPickerOpenFolderOffersABrowserInTheWindow) {
  make_dir(work / "alpha");
  make_dir(work / "beta/inner");
  write_file(work / "file.txt", "");
  menus.choose(kFile, kOpenFolder);
  h.frame();
  ASSERT_TRUE(h.exists("📁 alpha"));
  EXPECT_FALSE(h.exists("📁 file.txt"));
  EXPECT_TRUE(h.exists(work.string()));
  h.click("📁 beta");
  EXPECT_TRUE(h.exists("📁 inner"));
  // Going up and down again must leave no ".." behind: paths compare by their spelling, and the
  // result below has to be exactly work / "beta".
  h.click("📁 ..");
  h.click("📁 beta");
  h.click("Open This Folder");
  EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{work / "beta"});
  EXPECT_FALSE(h.exists("Open This Folder"));

  // Cancel and Escape leave everything as it was.
  for (const bool escape : {false, true}) {
    menus.choose(kFile, kOpenFolder);
    h.frame();
    // alpha is listed again, so the browser starts from the working directory although work/beta
    // is now open. Stepping into alpha first shows that moving about opens nothing until it is
    // confirmed.
    h.click("📁 alpha");
    if (escape) h.press(ImGuiKey_Escape);
    else h.click("Cancel");
    EXPECT_EQ(app.open_folders.get(), std::vector<fs::path>{work / "beta"}) << escape;
    EXPECT_FALSE(h.exists("Open This Folder")) << escape;
  }
}

// The window's own browser offers the recent folders that are not open and
// takes a typed path; one that is no folder is named and opens nothing.
TEST_F(MenuBar, TheFolderBrowserOffersRecentFoldersAndTakesATypedPath) {
  const fs::path open = make_dir(dir / "open now");
  const fs::path old = make_dir(dir / "old one");
  const fs::path typed = make_dir(dir / "typed");
  app.open_folders.set({open});
  // Both folders are recent but one is open as well, so just the other should be offered.
  app.window_memory.restored().recent_folders = {open, old};
  menus.choose(kFile, kOpenFolder);
  h.frame();
  EXPECT_FALSE(h.exists("🕘 " + open.string())) << "an open folder is not offered";
  h.click("🕘 " + old.string());
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{open, old}));
  EXPECT_FALSE(h.exists("Open This Folder"));

  menus.close_all();
  menus.choose(kFile, kOpenFolder);
  h.frame();
  // Dear ImGui does not draw what follows "##", so the text box has no visible label and is found
  // by its hidden name.
  h.click("##typed_path");
  // A relative name is taken from the working directory, hence work / "nowhere" in the message.
  h.type("nowhere");
  h.press(ImGuiKey_Enter);
  EXPECT_TRUE(h.exists("❌ Not a folder: " + (work / "nowhere").string()));
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{open, old}));
  // Selects the refused text so that the next typing replaces it. There is no new click, so the
  // box must still have the focus after the failed Enter.
  h.press(ImGuiKey_A, true);
  h.type(typed.string());
  h.press(ImGuiKey_Enter);
  EXPECT_EQ(app.open_folders.get(), (std::vector<fs::path>{open, old, typed}));
  EXPECT_EQ(app.window_memory.restored().recent_folders.front(), typed);
  EXPECT_FALSE(h.exists("Open This Folder"));
}

// No tab and nothing saved: the folder opened is what a build builds, and
// the item says so.
TEST_F(MenuBar, BuildAndRunAfterOpeningAFirstFolderBuildsThatFolder) {
  // Both folders are valid projects, so a build in the wrong one would run just as well; the
  // fake's recorded working directory tells them apart.
  write_file(work / "Cargo.toml", "[package]\nname = \"start\"\n");
  const fs::path opened = make_dir(dir / "opened");
  write_file(opened / "Cargo.toml", "[package]\nname = \"opened\"\n");
  fake_zenity(opened);
  FakeProgram cargo(bin, "cargo", "echo built here");
  menus.choose(kFile, kOpenFolder);
  ASSERT_EQ(app.open_folders.get(), std::vector<fs::path>{opened});
  menus.close_all();
  menus.choose(kRun, "🔧 Build & Run Project (opened)");
  ASSERT_TRUE(wait_until_idle(app.busy));
  EXPECT_EQ(cargo.args(), std::vector<std::string>{"run"});
  // A process sees its working directory with symbolic links resolved, and the temporary folder's
  // path may contain one.
  EXPECT_EQ(cargo.cwd(), fs::canonical(opened));
  EXPECT_NE(app.output.get().find("built here"), std::string::npos) << app.output.get();
}

// --- Edit ------------------------------------------------------------------

TEST_F(MenuBar, CopyPutsTheWholeActiveTabOnTheClipboard) {
  h.clipboard() = "before";
  menus.choose(kEdit, kCopy);  // no tab: the clipboard keeps its text
  EXPECT_EQ(h.clipboard(), "before");
  open_tab(dir / "a.rs", "fn a() {}\n");
  open_tab(dir / "b.rs", "fn b() {}\n// two lines\n");
  menus.choose(kEdit, kCopy);
  EXPECT_EQ(h.clipboard(), "fn b() {}\n// two lines\n");
}

TEST_F(MenuBar, PasteAppendsToTheActiveTabWhereverTheCaretIs) {
  const fs::path file = dir / "a.rs";
  write_file(file, "fn a() {}\n");
  open_tab(file, "fn a() {}\n");
  EditorDriver editor(h);
  // Puts the caret after "fn". Pasting at the caret would split the line, whereas the expected
  // text has the paste at the very end.
  editor.click(0, 2);
  h.clipboard() = "// pasted";
  menus.choose(kEdit, kPaste);
  EXPECT_EQ(app.documents.open_tabs[0].text, "fn a() {}\n// pasted");
  // Pasting changes the tab alone; the file waits for a save.
  EXPECT_EQ(read_file(file), "fn a() {}\n");
  // The editor goes on from the new text.
  editor.click(0, 0);
  h.type("X");
  EXPECT_EQ(app.documents.open_tabs[0].text, "Xfn a() {}\n// pasted");
}

TEST_F(MenuBar, PasteWithoutAnActiveTabDoesNothing) {
  // Set directly because open_tab would also make the tab active, and the case here is a tab that
  // exists without being the active one.
  app.documents.open_tabs = {{dir / "a.rs", "a"}};
  h.clipboard() = "b";
  menus.choose(kEdit, kPaste);
  EXPECT_EQ(app.documents.open_tabs[0].text, "a");
}

// --- Run -------------------------------------------------------------------

TEST_F(MenuBar, RunPromptSendsThePromptAndWritesTheCode) {
  testing::ModelServerOptions options;
  // Prose around a fenced block: the checks below expect the file to start with the code, so
  // neither "Here:" nor the fence may reach it.
  options.answer = "Here:\n```rust\nfn main() { println!(\"hi\"); }\n```\n";
  testing::ModelServer server(options);
  // The server's address goes in through the constructor's Settings, so this test makes its own
  // application, harness and menu driver beside the fixture's.
  Settings settings;
  settings.model_server_url = server.url();
  MyApp fresh(settings);
  GuiHarness fh(fresh);
  MenuDriver fmenus(fh);
  const fs::path project = make_dir(dir / "project");
  fresh.open_folders.set({project});
  fresh.prompt = "print hi";
  fh.frames(2);
  fmenus.choose(kRun, kRunPrompt);
  // Both conditions are needed: an idle application does not prove that anything was written, and
  // the file may be there before the request is finished and its status set.
  ASSERT_TRUE(wait_until([&] { return !fresh.busy.get() && fs::exists(project / "src/main.rs"); }));
  EXPECT_EQ(server.prompts(), std::vector<std::string>{"print hi"});
  EXPECT_TRUE(read_file(project / "src/main.rs").starts_with("fn main() { println!(\"hi\"); }"));
  // The project folder began empty, so the count equals the length of kBoardFiles.
  EXPECT_EQ(fresh.status.get(),
            "✅ Code written to " + (project / "src/main.rs").string() + " and wrote 9 of the board's files");
  // No tab showed the file: it opens in one, and the build goes there.
  fh.frames(2);
  ASSERT_TRUE(fresh.documents.active());
  EXPECT_EQ(fresh.documents.active()->path, project / "src/main.rs");
  EXPECT_EQ(fresh.documents.active()->text, read_file(project / "src/main.rs"));
  EXPECT_EQ(build_folder(fresh), project);
}

TEST_F(MenuBar, RunItemsAreIgnoredWhileAModelRequestIsBusy) {
  write_file(work / "Cargo.toml", "[package]\nname = \"p\"\n");
  FakeProgram cargo(bin, "cargo");
  app.prompt = "gpio";
  app.busy.set(true);
  // A text the refused items would have no reason to set, so finding it unchanged shows that
  // neither of them reported anything.
  app.status.set("📰 Streaming response...");
  menus.choose(kRun, kRunPrompt);
  menus.choose(kRun, kBuildRun);
  EXPECT_TRUE(menus.is_open(kRun));
  EXPECT_FALSE(app.show_gpio_dialog);
  EXPECT_EQ(app.status.get(), "📰 Streaming response...");
  EXPECT_FALSE(cargo.was_run());
  EXPECT_FALSE(build::project_running(app.build));
}

TEST_F(MenuBar, StopIsEnabledOnlyWhileABuildRunsAndEndsIt) {
  write_file(work / "Cargo.toml", "[package]\nname = \"p\"\n");
  // The echo gives the test something to wait for, and the sleep keeps the build alive until Stop
  // ends it. sleep needs its full path because PATH is just bin.
  FakeProgram cargo(bin, "cargo", "echo compiling; /bin/sleep 30");

  menus.choose(kRun, kStop);  // disabled: nothing to stop
  EXPECT_TRUE(menus.is_open(kRun));
  // A Stop that had acted would have left its "Stopped." line in the log.
  EXPECT_EQ(app.output.get(), "");

  menus.choose(kRun, kBuildRun);
  // The log shows cargo's output while it runs.
  ASSERT_TRUE(wait_until([&] { return app.output.get().find("compiling") != std::string::npos; }));
  ASSERT_TRUE(build::project_running(app.build));
  app.prompt = "gpio";
  menus.choose(kRun, kRunPrompt);  // busy with the build: ignored
  EXPECT_FALSE(app.show_gpio_dialog);
  menus.choose(kRun, kStop);
  EXPECT_FALSE(menus.is_open(kRun));
  // The ten seconds are well under the fake's thirty of sleep, so a build that simply ran to its
  // end would come too late to pass.
  ASSERT_TRUE(wait_until_idle(app.busy, std::chrono::seconds(10)));
  EXPECT_FALSE(build::project_running(app.build));
  const std::string log = app.output.get();
  EXPECT_TRUE(log.ends_with("compiling\n⏹ Stopped.")) << log;

  // The item is drawn as enabled or disabled per frame, so one frame has to pass after the build
  // has ended.
  h.frame();
  menus.choose(kRun, kStop);  // disabled again
  EXPECT_TRUE(menus.is_open(kRun));
}

// --- Terminal --------------------------------------------------------------

TEST_F(MenuBar, ToggleTerminalTwiceBringsTheOutputPanelBackWithItsLog) {
  app.output.set("the log");
  h.frames(2);
  ASSERT_TRUE(h.exists("🖥 Terminal Output"));
  // The flag and the heading on screen are checked separately, so a flag that changes without the
  // panel following it is caught as well.
  menus.choose(kTerminal, kToggleTerminal);
  EXPECT_FALSE(app.show_terminal);
  EXPECT_FALSE(h.exists("🖥 Terminal Output"));
  menus.choose(kTerminal, kToggleTerminal);
  EXPECT_TRUE(app.show_terminal);
  EXPECT_TRUE(h.exists("🖥 Terminal Output"));
  EXPECT_EQ(app.output.get(), "the log");
}

}  // namespace
}  // namespace oak

// The project tree and the file-operation dialog as a user drives them:
// headers and rows clicked by label, context menus by secondary click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "workspace/labels.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::GuiHarness;
using testing::read_file;
using testing::ScopedCwd;
using testing::SeenItem;
using testing::TempDir;
using testing::wait_until;
using testing::write_file;

// The dialog's window name, by which the helpers find the window and its name field; it must stay
// equal to the title the application uses.
constexpr char kDialog[] = "File Operation";

// A project folder "proj" with a source file, a manifest and a readme.
class ProjectPanel : public ::testing::Test {
 protected:
  // The harness takes the application by reference, which is why `app` is declared before `h`
  // below.
  ProjectPanel() : h(app) {
    write_file(root / "src/main.rs", "fn main() {}\n");
    write_file(root / "Cargo.toml", "[package]\n");
    write_file(root / "README.md", "read me\n");
    app.open_folders.set({root});
    // Both places lie in the temporary folder, so deleted entries land in data/Trash there and
    // never in the user's own trash.
    app.trash_env = {(dir / "data").string(), dir.path().string()};
    h.frames(2);
  }

  // A plain click that does not check the header's state first, so use it on a header that is
  // still closed.
  void expand(const char* header) { click_row(header); }

  // The labels of the open context menu, top to bottom.
  std::vector<std::string> menu_items() const {
    // ImGui names popup windows with the prefix "##Popup", so menus are recognised by window and
    // not by content.
    std::vector<SeenItem> items;
    for (const std::string& window : h.windows())
      if (window.starts_with("##Popup"))
        for (const SeenItem& item : all_items_in(window)) items.push_back(item);
    // all_items_in() collects in the order of its own label list; sorting by the top edge gives
    // the order on screen, which is what the menu test compares.
    std::sort(items.begin(), items.end(), [](const SeenItem& a, const SeenItem& b) { return a.rect.Min.y < b.rect.Min.y; });
    std::vector<std::string> labels;
    for (const SeenItem& item : items) labels.push_back(item.label);
    return labels;
  }

  // Looks for these six labels only. An item added to a menu under another label stays unseen by
  // menu_items() until it is listed here.
  std::vector<SeenItem> all_items_in(const std::string& window) const {
    std::vector<SeenItem> found;
    for (const char* label : {"📄 New File", "📁 New Folder", "✏️ Rename", "🗑 Delete Folder", "🗑 Delete",
                              "❌ Close Folder"})
      for (const SeenItem& item : h.find_all(label))
        if (item.window == window) found.push_back(item);
    return found;
  }

  // The tree's own row: a tab or a header elsewhere may show the same text.
  SeenItem row_item(const char* row) const {
    for (const SeenItem& item : h.find_all(row))
      if (item.window == "file_tree") return item;
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and an empty item returned; a click that follows then lands at that item's default position.
    ADD_FAILURE() << "no row " << row << " in the tree";
    return {};
  }

  // Button 0 is the primary one and 1 the secondary, which opens the context menu.
  void click_row(const char* row, int button = 0) { h.click_at(row_item(row).rect.GetCenter(), button); }

  // A failed ASSERT leaves this helper but not the test that called it, so later lines of the test
  // still run.
  void choose(const char* row, const char* item) {
    click_row(row, 1);
    ASSERT_TRUE(h.exists(item)) << item << " in the menu of " << row;
    h.click(item);
  }

  // Replaces the dialog's name with `name` the way a user does.
  void type_name(const std::string& name) {
    // The name field has an empty label, which other items may share, so the window decides which
    // one is meant.
    std::optional<SeenItem> field;
    for (const SeenItem& item : h.find_all(""))
      if (item.window == kDialog) field = item;
    ASSERT_TRUE(field.has_value()) << "no name field in the dialog";
    h.click_at(field->rect.GetCenter());
    // Selects the whole text so that Backspace clears it; a rename opens with the old name filled
    // in, and typing would otherwise add to it.
    h.press(ImGuiKey_A, true);
    h.press(ImGuiKey_Backspace);
    h.type(name);
  }

  // A dialog counts as shown when the harness lists its window, so after an action a frame may be
  // needed before the answer changes.
  bool dialog_shown() const {
    const auto names = h.windows();
    return std::find(names.begin(), names.end(), kDialog) != names.end();
  }

  // The folder comes first because `root` is derived from it, and it outlives the application and
  // harness that work in it.
  TempDir dir;
  fs::path root = dir / "proj";
  MyApp app;
  GuiHarness h;
};

TEST_F(ProjectPanel, HeadersStartClosedAndOpenOnClick) {
  EXPECT_TRUE(h.exists("📂 Project Files"));
  // Rows under a closed header are not drawn at all, so being absent from the frame is what
  // "closed" means in these tests.
  EXPECT_FALSE(h.exists("src"));
  expand("proj");
  for (const char* row : {"src", "📦 Cargo.toml", "README.md"}) EXPECT_TRUE(h.exists(row)) << row;
  EXPECT_FALSE(h.exists("📝 main.rs"));
  expand("src");
  EXPECT_TRUE(h.exists("📝 main.rs"));
  h.frames(3);
  EXPECT_TRUE(h.exists("📝 main.rs")) << "an open header stays open across frames";
  // The subfolder's body is indented below its header.
  EXPECT_GT(h.find("📝 main.rs")->rect.Min.x, h.find("src")->rect.Min.x);
}

TEST_F(ProjectPanel, ATreeLongerThanThePanelScrollsToRowsThatOpenTheirOwnFiles) {
  // Written after the fixture's first frames, so the tree has to notice the new folder by itself;
  // hence the waiting below.
  for (int i = 0; i < 300; ++i) write_file(root / "many" / ("file_" + std::to_string(i) + ".txt"), std::to_string(i));
  expand("proj");
  ASSERT_TRUE(wait_until([&] {
    h.frame();
    return h.exists("many");
  }));
  expand("many");
  // The folder is listed off the frame thread; a slow build may not be done.
  ASSERT_TRUE(wait_until([&] {
    h.frame();
    // More than 300, because the 300 files come on top of the rows for the folders and the other
    // files.
    return app.tree_rows.rows().size() > 300;
  })) << "the folder's entries are listed";
  ImGuiWindow* tree = ImGui::FindWindowByName("file_tree");
  ASSERT_NE(tree, nullptr);
  ASSERT_GT(tree->ScrollMax.y, 0.0f) << "the rows overflow the panel";
  // The wheel over the panel, as far down as it goes.
  h.move_mouse(tree->InnerRect.GetCenter());
  // Negative turns the wheel downwards. The amount is far more than the list needs, and ImGui
  // stops the scrolling at its end.
  ImGui::GetIO().MouseWheel = -1000.0f;
  // The second frame draws the rows at the position that the wheel asked for in the first.
  h.frames(2);
  // The last rows in walk order are drawn in order, one row apart, and a
  // click on one opens its own file.
  const auto& rows = app.tree_rows.rows();
  ASSERT_GT(rows.size(), 300u);
  std::vector<float> tops;
  // Takes the last five rows, which must be the ones in view once the panel is scrolled to its
  // end.
  for (std::size_t i = rows.size() - 5; i < rows.size(); ++i) {
    const auto& node = *rows[i].node;
    // Folders are drawn by bare name, while file_label() may put an icon before a file's name, as
    // in "📦 Cargo.toml".
    const std::string label = node.is_folder() ? node.as_folder()->name : workspace::file_label(node.path());
    const SeenItem item = row_item(label.c_str());
    EXPECT_LE(item.rect.Max.y, tree->InnerRect.Max.y) << label << " is in view";
    tops.push_back(item.rect.Min.y);
  }
  // The first gap must be positive and then serves as the measure: the other gaps have to equal
  // it, so no row is skipped, doubled or out of order.
  ASSERT_GT(tops[1], tops[0]);
  for (std::size_t i = 2; i < tops.size(); ++i) EXPECT_FLOAT_EQ(tops[i] - tops[i - 1], tops[1] - tops[0]) << i;
  // The walk puts "many" anywhere among its siblings: open the last file row.
  auto file_row = rows.rbegin();
  while (file_row->node->is_folder()) ++file_row;
  // Copied before the click, so the comparison at the end does not go back to rows that new frames
  // may have rebuilt.
  const fs::path last = file_row->node->path();
  click_row(workspace::file_label(last).c_str());
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(app.documents.open_tabs[0].path, last);
}

TEST_F(ProjectPanel, ClickingAFileTwiceGivesOneSelectedTabThatKeepsItsEdits) {
  expand("proj");
  click_row("README.md");
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(app.documents.open_tabs[0].path, root / "README.md");
  EXPECT_EQ(app.documents.open_tabs[0].text, "read me\n");
  EXPECT_EQ(app.documents.active_tab, 0u);

  // Changed in the tab only, not on disk. If the second click read the file again, the text would
  // be back to "read me".
  app.documents.open_tabs[0].text = "edited";
  click_row("📦 Cargo.toml");
  EXPECT_EQ(app.documents.active_tab, 1u);
  click_row("README.md");
  ASSERT_EQ(app.documents.open_tabs.size(), 2u);
  // The tab is found by its file: README.md is selected again at index 0 instead of being added as
  // a third tab.
  EXPECT_EQ(app.documents.active_tab, 0u);
  EXPECT_EQ(app.documents.open_tabs[0].text, "edited");
}

TEST_F(ProjectPanel, AFileThatIsNotTextOpensNoTabAndTheStatusSaysWhy) {
  // The five characters "// Gr" fill offsets 0 to 4, so the bad byte FC stands at offset 5, as the
  // message says. The literal is split because the "e" would otherwise be read as one more hex
  // digit of the escape before it.
  const std::string latin1 = "// Gr\xFC\xDF" "e\n";
  write_file(root / "latin1.rs", latin1);
  expand("proj");
  ASSERT_TRUE(wait_until([&] {
    h.frame();
    return h.exists("📝 latin1.rs");
  }));
  click_row("📝 latin1.rs");
  h.frames(2);
  EXPECT_TRUE(app.documents.open_tabs.empty());
  EXPECT_TRUE(h.status_shows("❌ Cannot open latin1.rs: not UTF-8 text (first bad byte at offset 5)"));
  // Refusing to open the file must leave its bytes as they were.
  EXPECT_EQ(read_file(root / "latin1.rs"), latin1);
}

TEST_F(ProjectPanel, EachMenuHasItsItemsInOrder) {
  struct Case {
    const char* row;
    std::vector<std::string> items;
  };
  expand("proj");
  // The open root alone offers "❌ Close Folder", a subfolder has the same menu without it, and a
  // file can just be renamed or deleted.
  const Case cases[] = {
      {"proj", {"📄 New File", "📁 New Folder", "✏️ Rename", "🗑 Delete Folder", "❌ Close Folder"}},
      {"src", {"📄 New File", "📁 New Folder", "✏️ Rename", "🗑 Delete Folder"}},
      {"README.md", {"✏️ Rename", "🗑 Delete"}},
  };
  for (const Case& c : cases) {
    click_row(c.row, 1);
    EXPECT_EQ(menu_items(), c.items) << c.row;
    h.click_at(ImVec2(100, 700));  // empty space in the tree panel
    EXPECT_TRUE(menu_items().empty()) << "the menu of " << c.row << " did not close";
  }
}

TEST_F(ProjectPanel, EscapeClosesAContextMenuWithoutActing) {
  expand("proj");
  click_row("README.md", 1);
  ASSERT_FALSE(menu_items().empty());
  h.press(ImGuiKey_Escape);
  EXPECT_TRUE(menu_items().empty());
  EXPECT_TRUE(fs::exists(root / "README.md"));
  EXPECT_FALSE(dialog_shown());
}

TEST_F(ProjectPanel, NewFileCreatesTheTrimmedNameAndShowsItNextFrame) {
  expand("proj");
  choose("src", "📄 New File");
  ASSERT_TRUE(dialog_shown()) << "the dialog shows in the frame of the choice";
  EXPECT_TRUE(h.exists("Target: " + (root / "src").string()));
  EXPECT_EQ(app.file_op.get().op, FileOpKind::NewFile);
  // The blanks and the tab around the name have to be gone from the file that is created.
  type_name("  lib.rs \t");
  h.click("OK");
  EXPECT_TRUE(fs::exists(root / "src/lib.rs"));
  EXPECT_EQ(fs::file_size(root / "src/lib.rs"), 0u);
  // The operation is cleared in the frame of the click, while the window goes with the next frame,
  // which is why one is drawn before the check.
  EXPECT_FALSE(app.file_op.get().pending());
  h.frame();
  EXPECT_FALSE(dialog_shown());
  expand("src");
  EXPECT_TRUE(h.exists("📝 lib.rs"));
  // Creating a file does not open it.
  EXPECT_TRUE(app.documents.open_tabs.empty());
}

// Workers read the pending operation while the dialog is drawn: a dialog
// that held the cell's lock across its drawing would keep them waiting (and a
// worker that waits on the GUI would deadlock it).
TEST_F(ProjectPanel, TheDialogHoldsNoLockWhileItDrawsOrCreatesTheFile) {
  expand("proj");
  choose("src", "📄 New File");
  type_name("lib.rs");
  int asked = 0, answered_in_frame = 0;
  std::vector<std::thread> readers;
  // Runs on the GUI thread in the middle of the dialog's drawing, at the moment its OK button is
  // drawn.
  h.on_item_drawn = [&](std::string_view label) {
    if (label != "OK") return;
    ++asked;
    // Shared with the thread, because the callback can give up waiting and return before the
    // reader has set its value.
    auto pending = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = pending->get_future();
    readers.emplace_back([this, pending] { pending->set_value(app.file_op.get().pending()); });
    // If the dialog held the lock, the reader would be stuck until the frame ended. The time limit
    // turns that into a missed count instead of a deadlock. The answer must also be true: the
    // operation is still pending while OK is drawn.
    if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready && answer.get()) ++answered_in_frame;
  };
  h.click("OK");
  h.on_item_drawn = nullptr;
  // Joined after the click, when the frames are over and a reader that had been kept waiting can
  // finish.
  for (std::thread& reader : readers) reader.join();
  EXPECT_TRUE(fs::exists(root / "src/lib.rs"));
  ASSERT_GT(asked, 0) << "the dialog was drawn while it was pending";
  EXPECT_EQ(answered_in_frame, asked) << "a reader waited for the dialog's frame to end";
  EXPECT_FALSE(app.file_op.get().pending());
}

TEST_F(ProjectPanel, ANameThatIsNotOneEntryIsRefusedAndSaidSo) {
  expand("proj");
  // Each name holds a "/". Taken as paths, they would lead to proj/escaped.rs, proj/a/b and a
  // README.md beside the project, which are the places checked at the end.
  for (const auto& [row, item, name] : {std::tuple{"src", "📄 New File", "../escaped.rs"},
                                        std::tuple{"proj", "📁 New Folder", "a/b"},
                                        std::tuple{"README.md", "✏️ Rename", "../README.md"}}) {
    // Reset so that a message from the round before cannot satisfy the check.
    app.status.set("Idle");
    choose(row, item);
    type_name(name);
    h.click("OK");
    EXPECT_EQ(app.status.get(), "❌ Not a name: \"" + std::string(name) + "\" — a name may not contain \"/\"");
    EXPECT_FALSE(dialog_shown());
  }
  EXPECT_FALSE(fs::exists(root / "escaped.rs"));
  EXPECT_FALSE(fs::exists(root / "a"));
  EXPECT_FALSE(fs::exists(dir / "README.md"));
  EXPECT_EQ(read_file(root / "README.md"), "read me\n");
}

TEST_F(ProjectPanel, RenameStartsWithTheNameAndRenamesInPlace) {
  expand("proj");
  choose("README.md", "✏️ Rename");
  // Rename starts from the present name, unlike a new file, so a small change need not be typed in
  // full.
  EXPECT_EQ(app.file_op.get().input, "README.md");
  type_name("NOTES.md");
  h.click("OK");
  EXPECT_FALSE(fs::exists(root / "README.md"));
  EXPECT_EQ(read_file(root / "NOTES.md"), "read me\n");
  h.frame();
  EXPECT_TRUE(h.exists("NOTES.md"));
  EXPECT_FALSE(h.exists("README.md"));
}

TEST_F(ProjectPanel, OkWithABlankNameAndCancelChangeNothingAndClose) {
  expand("proj");
  for (const char* button : {"OK", "Cancel"}) {
    choose("proj", "📄 New File");
    // OK gets a name of nothing but blanks, while Cancel gets a valid one, so with Cancel it is
    // the button that prevents the file.
    type_name(std::string(button) == "OK" ? "   " : "typed.rs");
    h.click(button);
    h.frame();
    EXPECT_FALSE(dialog_shown()) << button;
    EXPECT_FALSE(app.file_op.get().pending()) << button;
  }
  EXPECT_FALSE(fs::exists(root / "typed.rs"));
  // The three entries are src, Cargo.toml and README.md, as the fixture made them.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3);
}

TEST_F(ProjectPanel, ATakenNameIsReportedAndNothingIsReplaced) {
  expand("proj");
  // Covers both ways to hit a taken name: creating a file and renaming another one onto it.
  for (const auto& [row, item, name] : {std::tuple{"proj", "📄 New File", "Cargo.toml"},
                                        std::tuple{"README.md", "✏️ Rename", "Cargo.toml"}}) {
    app.status.set("Idle");
    choose(row, item);
    type_name(name);
    h.click("OK");
    EXPECT_NE(app.status.get().find("already exists"), std::string::npos) << item << ": " << app.status.get();
    EXPECT_TRUE(app.status.get().starts_with("❌")) << app.status.get();
    EXPECT_FALSE(dialog_shown());
  }
  // Both contents are compared, since a rename that replaced its target would lose one text and
  // move the other.
  EXPECT_EQ(read_file(root / "Cargo.toml"), "[package]\n");
  EXPECT_EQ(read_file(root / "README.md"), "read me\n");
}

TEST_F(ProjectPanel, AnotherMenuChoiceReplacesThePendingOperation) {
  expand("proj");
  choose("proj", "📄 New File");
  type_name("half typed");
  // Chosen while the first dialog is still open with a name typed into it.
  choose("README.md", "✏️ Rename");
  const FileOpState op = app.file_op.get();
  EXPECT_EQ(op.target, root / "README.md");
  EXPECT_EQ(op.op, FileOpKind::Rename);
  // The half-typed name is gone too: the field belongs to the new operation and starts with that
  // entry's name.
  EXPECT_EQ(op.input, "README.md");
}

TEST_F(ProjectPanel, DeleteMovesTheEntryToTheTrash) {
  expand("proj");
  choose("README.md", "🗑 Delete");
  // Deleting asks nothing: the entry is gone right after the menu choice, with no dialog in
  // between.
  EXPECT_FALSE(fs::exists(root / "README.md"));
  const fs::path trash = dir / "data/Trash";
  // The layout is that of the freedesktop.org trash: the entry goes under files/, and a .trashinfo
  // record of the same name under info/.
  EXPECT_EQ(read_file(trash / "files/README.md"), "read me\n");
  EXPECT_TRUE(fs::exists(trash / "info/README.md.trashinfo"));
  h.frame();
  EXPECT_FALSE(h.exists("README.md"));

  choose("src", "🗑 Delete Folder");
  EXPECT_FALSE(fs::exists(root / "src"));
  // A folder moves as a whole, with its contents still inside.
  EXPECT_TRUE(fs::exists(trash / "files/src/main.rs"));
}

TEST_F(ProjectPanel, DeleteWithoutAUsableTrashKeepsTheEntryAndSaysSo) {
  // With neither value set there is no place to put a trash folder. The entry must then stay,
  // rather than be deleted for good.
  app.trash_env = {std::nullopt, std::nullopt};
  expand("proj");
  choose("README.md", "🗑 Delete");
  EXPECT_TRUE(fs::exists(root / "README.md"));
  EXPECT_TRUE(app.status.get().starts_with("❌ Not deleted: ")) << app.status.get();
  h.frame();
  EXPECT_TRUE(h.exists("README.md"));
}

TEST_F(ProjectPanel, DeletingARootKeepsItsHeaderUntilClosed) {
  choose("proj", "🗑 Delete Folder");
  EXPECT_FALSE(fs::exists(root));
  h.frame();
  // The folder is gone from disk but still in the list of open folders, and the header comes from
  // that list.
  EXPECT_TRUE(h.exists("proj"));
  expand("proj");
  EXPECT_FALSE(h.exists("src"));
}

TEST_F(ProjectPanel, ClosingEveryCopyOfTheLastFolderBringsBackTheDefaultRootOnceItExists) {
  // The default root is looked up in the working folder, so the test moves there to control
  // whether Rust_Project exists.
  ScopedCwd cwd(dir.path());
  app.open_folders.set({root, root});
  h.frame();
  EXPECT_EQ(h.find_all("proj").size(), 2u);
  const std::vector<SeenItem> headers = h.find_all("proj");
  ASSERT_EQ(headers.size(), 2u);
  // Roots of one name share their open state.
  h.click_at(headers[0].rect.GetCenter());
  // One click opened both copies, so "src" shows twice.
  EXPECT_EQ(h.find_all("src").size(), 2u);
  // The second copy is the one closed, yet both go, because the entries are the same path.
  h.click_at(h.find_all("proj")[1].rect.GetCenter(), 1);
  h.click("❌ Close Folder");
  EXPECT_TRUE(app.open_folders.get().empty());
  h.frame();
  EXPECT_FALSE(h.exists("proj"));
  EXPECT_FALSE(h.exists("Rust_Project")) << "not there yet";
  EXPECT_TRUE(h.exists("No folder open"));
  // Nothing tells the application about the new folder; the default root is looked for again while
  // no folder is open.
  fs::create_directories(dir / "Rust_Project");
  h.frame();
  EXPECT_TRUE(h.exists("Rust_Project"));
  EXPECT_FALSE(h.exists("No folder open"));
  EXPECT_TRUE(fs::exists(root)) << "closing changes nothing on disk";
}

TEST_F(ProjectPanel, DefaultRootLivesInTheWorkingFolderAndCannotBeClosed) {
  ScopedCwd cwd(dir.path());
  write_file(dir / "Rust_Project/src/main.rs", "fn main() {}\n");
  // With no folder open, the tree falls back to Rust_Project, which exists this time.
  app.open_folders.set({});
  h.frame();
  // The menu item is there but has nothing to remove: the list is already empty, so the default
  // root comes back, and the lines below show that it still opens.
  choose("Rust_Project", "❌ Close Folder");
  h.frame();
  expand("Rust_Project");
  EXPECT_TRUE(h.exists("src"));
}

TEST_F(ProjectPanel, AChangeMadeByAnotherProgramShowsWithoutAnyAction) {
  expand("proj");
  // Lets the tree settle first, so that repaint requests left from opening it can be dropped
  // before the file is written.
  h.frames(2);
  (void)h.gui()->take_repaint_request();
  write_file(root / "build.rs", "fn main() {}\n");
  // The window sleeps until asked: the change itself must ask for a frame.
  EXPECT_TRUE(wait_until([&] { return h.gui()->take_repaint_request(); }));
  // The request is only a wake-up; frames are then drawn until the new file has reached the tree.
  EXPECT_TRUE(wait_until([&] {
    h.frame();
    return h.exists("📝 build.rs");
  }));
}

}  // namespace
}  // namespace oak

// The code editor driven through the real frame: mouse, keys, clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

using testing::EditorDriver;
using testing::GuiHarness;

class EditorWidget : public ::testing::Test {
 protected:
  void open(std::string text) {
    app.documents.open_tabs.push_back({"/project/src/main.rs", std::move(text)});
    app.documents.active_tab = app.documents.open_tabs.size() - 1;
    h.frames(2);
  }
  std::string& text() { return app.documents.open_tabs.at(0).text; }

  MyApp app;
  GuiHarness h{app};
  EditorDriver editor{h};
};

TEST_F(EditorWidget, TypingGoesIntoTheTabTextAtTheClickedPlace) {
  open("fn main() {}\n");
  editor.click(0, 3);
  h.type("my_");
  EXPECT_EQ(text(), "fn my_main() {}\n");
  h.press(ImGuiKey_End);
  h.press(ImGuiKey_Enter);
  h.type("x");
  EXPECT_EQ(text(), "fn my_main() {}\nx\n");
}

// The caret is drawn for 0.8 s of every 1.2 s; the window wakes for those
// changes only, and not at all once the editor lets go of the keyboard.
TEST_F(EditorWidget, CaretBlinkWakesTheWindowOnlyForItsChanges) {
  open("fn main() {}\n");
  ImGui::GetIO().ConfigInputTextCursorBlink = true;
  editor.click(0, 3);
  const int frames = h.frames_on_demand(6.0);
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 11);
  h.press(ImGuiKey_Escape);
  h.click_at(ImVec2(5, 400));
  EXPECT_LE(h.frames_on_demand(6.0), 1);
}

// A file over a megabyte is coloured from the frame after it opens, in
// slices, and the window is asked for frames until all of it is done.
TEST_F(EditorWidget, LargeFileIsColouredInSlicesWhileTheWindowKeepsDrawing) {
  std::string big;
  while (big.size() < (1u << 20) + 4096) big += "fn f() { let x = \"s\"; } // note\n";
  app.documents.open_tabs.push_back({"/project/src/main.rs", big});
  app.documents.active_tab = 0;
  (void)h.gui()->take_repaint_request();
  h.frame();
  const editor::TabEditor* ed = app.documents.editors.find(app.documents.open_tabs[0]);
  ASSERT_NE(ed, nullptr);
  ASSERT_TRUE(ed->layouter);
  EXPECT_TRUE(ed->layouter->lines().empty()) << "colouring began in the frame that took the text in";
  EXPECT_GT(h.frames_on_demand(600.0), 2);
  EXPECT_TRUE(ed->layouter->complete());
  EXPECT_EQ(ed->layouter->lines().size(), static_cast<std::size_t>(std::count(big.begin(), big.end(), '\n')));
  EXPECT_FALSE(ed->layouter->lines().back().spans.empty()) << "the last line was never coloured";
}

TEST_F(EditorWidget, TabIndentsAndKeepsTheKeyboard) {
  open("let a = 1;\n");
  editor.click(0, 0);
  h.press(ImGuiKey_Tab);
  h.press(ImGuiKey_Tab);
  h.type("b");
  EXPECT_EQ(text(), "        blet a = 1;\n");
}

TEST_F(EditorWidget, ShiftArrowsAndShiftClickSelectAndTypingReplaces) {
  open("alpha beta gamma\n");
  editor.click(0, 6);
  h.press(ImGuiKey_RightArrow, false, true);
  h.press(ImGuiKey_RightArrow, false, true);
  h.type("BE");
  EXPECT_EQ(text(), "alpha BEta gamma\n");
  editor.click(0, 0);
  editor.click(0, 5, true);
  h.type("A");
  EXPECT_EQ(text(), "A BEta gamma\n");
}

TEST_F(EditorWidget, DoubleClickSelectsAWordAndDragSelectsARange) {
  open("let value = compute(1);\n");
  editor.double_click(0, 14);
  h.type("run");
  EXPECT_EQ(text(), "let value = run(1);\n");
  editor.drag(0, 4, 0, 9);
  h.type("v");
  EXPECT_EQ(text(), "let v = run(1);\n");
}

TEST_F(EditorWidget, ArrowsAndBackspaceStepOverWholeCharacters) {
  // "// ", CJK (2 cells), emoji (2 cells), e + combining acute (1 cell)
  open("// \xE4\xB8\xAD\xF0\x9F\x98\x80" "e\xCC\x81\n");
  editor.click(0, 40);  // past the end: the caret goes to the line end
  h.press(ImGuiKey_LeftArrow);
  h.press(ImGuiKey_Backspace);
  EXPECT_EQ(text(), "// \xE4\xB8\xAD" "e\xCC\x81\n");
  h.press(ImGuiKey_RightArrow);
  h.press(ImGuiKey_Backspace);
  EXPECT_EQ(text(), "// \xE4\xB8\xAD\n");
  EXPECT_TRUE(is_valid_utf8(text()));
  editor.click(0, 4);  // the middle of the wide character: a boundary, never inside it
  h.type("|");
  EXPECT_TRUE(text() == "// |\xE4\xB8\xAD\n" || text() == "// \xE4\xB8\xAD|\n") << text();
}

TEST_F(EditorWidget, CtrlArrowsMoveByWord) {
  open("let foo_bar = baz;\n");
  editor.click(0, 0);
  h.press(ImGuiKey_RightArrow, true);
  h.press(ImGuiKey_RightArrow, true);
  h.type("!");
  EXPECT_EQ(text(), "let foo_bar! = baz;\n");
  h.press(ImGuiKey_Backspace, true);
  EXPECT_EQ(text(), "let foo_bar = baz;\n");  // "!" alone is a punctuation run
}

TEST_F(EditorWidget, UndoAndRedoWithBothShortcuts) {
  open("x\n");
  editor.click(0, 1);
  h.type("abc");
  h.type(" def");
  EXPECT_EQ(text(), "xabc def\n");
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(text(), "xabc\n");
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(text(), "x\n");
  h.press(ImGuiKey_Z, true, true);
  EXPECT_EQ(text(), "xabc\n");
  h.press(ImGuiKey_Y, true);
  EXPECT_EQ(text(), "xabc def\n");
}

TEST_F(EditorWidget, ClipboardCopyCutAndPasteThroughTheToolkit) {
  open("one\ntwo\n");
  editor.click(0, 0);
  h.press(ImGuiKey_A, true);
  h.press(ImGuiKey_C, true);
  EXPECT_EQ(h.clipboard(), "one\ntwo\n");
  EXPECT_EQ(text(), "one\ntwo\n");
  h.press(ImGuiKey_X, true);
  EXPECT_EQ(text(), "");
  h.clipboard() = "let x = 1;";
  h.press(ImGuiKey_V, true);
  EXPECT_EQ(text(), "let x = 1;");
  h.clipboard() = "\xFF!";  // not UTF-8: pasted with the bad byte replaced
  h.press(ImGuiKey_V, true);
  EXPECT_EQ(text(), "let x = 1;\xEF\xBF\xBD!");
}

TEST_F(EditorWidget, KeysDoNothingUntilTheEditorIsClicked) {
  open("abc\n");
  h.type("zzz");
  h.press(ImGuiKey_Backspace);
  EXPECT_EQ(text(), "abc\n");
}

TEST_F(EditorWidget, TextChangedFromOutsideKeepsEditingSound) {
  open("fn a() {}\nfn b() {}\n");
  editor.click(1, 9);
  text() = "x";  // replaced behind the editor's back (a reload)
  h.frame();
  h.type("y");
  EXPECT_EQ(text(), "xy");
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(text(), "x");
}

TEST_F(EditorWidget, CaretStaysVisibleInALongFile) {
  std::string big;
  for (int i = 1; i <= 10000; ++i) big += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  open(big);
  editor.click(0, 0);
  h.press(ImGuiKey_End, true);  // Ctrl+End: the end of the buffer
  h.frames(2);
  ImGuiWindow* scroll = editor.scroll_window();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->Scroll.y, 100000.0f);
  EXPECT_TRUE(h.exists("10000"));  // its line number is drawn
  EXPECT_FALSE(h.exists("  1"));   // the top is not
  h.type("// end");
  EXPECT_EQ(text().substr(text().size() - 7), "\n// end");
}

}  // namespace
}  // namespace oak

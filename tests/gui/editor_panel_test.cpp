// The central panel: tab strip, editor frame with header and line numbers.
#include <gtest/gtest.h>

#include <string>

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"

namespace oak {
namespace {

using testing::GuiHarness;

// Puts tabs straight into the app's document state, draws a few frames and looks for labels and
// rectangles on screen, so the paths need not exist on disk. Clicks go through the drawn tab
// strip, and the tests compare the active index and tab list that result with what the panel
// shows. After a direct change of state, frames have to run before a look at the screen, because
// the harness finds what was drawn.
const std::string kEditingPrefix = "\xF0\x9F\x93\x9D Editing: ";

class CentralPanel : public ::testing::Test {
 protected:
  void open_three(std::size_t active) {
    app.documents.open_tabs = {{"/p/a.rs", "// a\n"}, {"/p/b.rs", "// b\n"}, {"/p/Cargo.toml", "[package]\n"}};
    app.documents.active_tab = active;
    h.frames(2);
  }
  std::string header_of(const std::string& path) { return kEditingPrefix + path; }

  MyApp app;
  GuiHarness h{app};
};

TEST_F(CentralPanel, NoTabShowsOnlyThePromptFrame) {
  h.frames(2);
  EXPECT_FALSE(h.exists("code_editor"));
  EXPECT_FALSE(h.exists("[X]"));
  EXPECT_TRUE(h.find_all("  1").empty());
}

TEST_F(CentralPanel, ClickingALabelActivatesItsTab) {
  open_three(0);
  EXPECT_TRUE(h.exists(header_of("/p/a.rs")));
  h.click("Cargo.toml");
  EXPECT_EQ(app.documents.active_tab, 2u);
  EXPECT_TRUE(h.exists(header_of("/p/Cargo.toml")));
  EXPECT_FALSE(h.exists(header_of("/p/a.rs")));
}

TEST_F(CentralPanel, CloseButtonsFollowTheActiveTabRules) {
  open_three(1);
  // The buttons come in tab order. Closing index 0 moves b.rs from 1 to 0, so the active index has
  // to drop by one to stay on the same file.
  h.click_at(h.find_all("[X]").at(0).rect.GetCenter());  // close a.rs: b.rs stays active
  ASSERT_EQ(app.documents.open_tabs.size(), 2u);
  EXPECT_EQ(app.documents.active_tab, 0u);
  EXPECT_EQ(app.documents.open_tabs[0].path, "/p/b.rs");
  h.click_at(h.find_all("[X]").at(0).rect.GetCenter());  // close the active b.rs: Cargo.toml follows
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(app.documents.active_tab, 0u);
  h.click("[X]");
  EXPECT_TRUE(app.documents.open_tabs.empty());
  EXPECT_FALSE(app.documents.active_tab.has_value());
  EXPECT_FALSE(h.exists("code_editor"));
}

TEST_F(CentralPanel, CloseButtonShowsItsHoverText) {
  open_three(0);
  h.move_mouse(h.find_all("[X]").at(1).rect.GetCenter());
  h.frames(2);
  bool tooltip = false;
  // ImGui gives tooltip windows names that begin with ##Tooltip and go on with a number, so the
  // prefix is matched.
  for (const std::string& name : h.windows()) tooltip |= name.rfind("##Tooltip", 0) == 0;
  EXPECT_TRUE(tooltip);
}

TEST_F(CentralPanel, LineNumbersCountLinesNotLineFeeds) {
  // A final line break ends a line without starting a numbered one: two lines show 2 with or
  // without it, an empty text shows none, and a CR LF pair counts as one break.
  const struct {
    std::string text;
    int shown;
  } cases[] = {{"a\nb\n", 2}, {"a\nb", 2}, {"", 0}, {"\n", 1}, {"a\r\nb\r\n", 2}};
  for (const auto& c : cases) {
    app.documents.open_tabs = {{"/p/main.rs", c.text}};
    app.documents.active_tab = 0;
    h.frames(2);
    EXPECT_EQ(h.exists("  1"), c.shown >= 1) << c.text;
    EXPECT_EQ(h.exists("  2"), c.shown >= 2) << c.text;
    EXPECT_FALSE(h.exists("  3")) << c.text;
  }
}

TEST_F(CentralPanel, LineNumbersLineUpWithTheEditorLines) {
  app.documents.open_tabs = {{"/p/main.rs", "fn main() {\n    let x = 1;\n}\n"}};
  app.documents.active_tab = 0;
  h.frames(2);
  const auto editor = h.find("code_editor");
  ASSERT_TRUE(editor);
  for (int k = 1; k <= 3; ++k) {
    const auto label = h.find("  " + std::to_string(k));
    ASSERT_TRUE(label);
    // Lines are 14 pixels high, so their middles lie 7, 21 and 35 pixels below the editor's top.
    // Centres are compared because the numbers use a smaller font than the code.
    const float line_middle = editor->rect.Min.y + (static_cast<float>(k) - 0.5f) * 14.0f;
    EXPECT_NEAR(label->rect.GetCenter().y, line_middle, 2.0f) << k;
    EXPECT_LT(label->rect.Max.x, editor->rect.Min.x);
  }
}

// The tabs share one scroll area; coming back to a tab shows the lines it
// showed when it was left, not the top.
TEST_F(CentralPanel, ATabKeepsItsPlaceWhileAnotherIsShown) {
  std::string long_text;
  for (int i = 1; i <= 500; ++i) long_text += "let line_" + std::to_string(i) + " = 0;\n";
  app.documents.open_tabs = {{"/p/long.rs", long_text}, {"/p/short.rs", "// short\n"}};
  app.documents.active_tab = 0;
  h.frames(2);
  editor::TabEditor& ed = app.documents.editors.for_tab(app.documents.open_tabs[0]);
  ed.model.set_caret(long_text.size(), false);
  ed.reveal_caret = true;
  h.frames(3);
  // The last line must be in view and the first out of it before the switch, or the same checks at
  // the end would prove nothing.
  ASSERT_TRUE(h.exists("500"));
  ASSERT_FALSE(h.exists("  1"));

  h.click("short.rs");
  h.frames(3);
  ASSERT_TRUE(h.exists("  1"));
  h.click("long.rs");
  h.frames(3);
  EXPECT_TRUE(h.exists("500"));
  EXPECT_FALSE(h.exists("  1"));
}

TEST_F(CentralPanel, AnInvalidFileNameShowsTheReplacementCharacter) {
  // The byte FF cannot occur in UTF-8; the tab label and the header both draw U+FFFD in its place.
  app.documents.open_tabs = {{std::string("/p/bad\xFFname.rs"), "x\n"}};
  app.documents.active_tab = 0;
  h.frames(2);
  EXPECT_TRUE(h.exists("bad\xEF\xBF\xBDname.rs"));
  EXPECT_TRUE(h.exists(header_of("/p/bad\xEF\xBF\xBDname.rs")));
}

TEST_F(CentralPanel, AnActiveIndexPastTheEndShowsNoEditorAndStays) {
  app.documents.open_tabs = {{"/p/a.rs", "x\n"}};
  // With one tab, 5 is out of range: drawing has to cope with it and must not clamp it to a valid
  // index.
  app.documents.active_tab = 5;
  h.frames(2);
  EXPECT_FALSE(h.exists("code_editor"));
  EXPECT_EQ(app.documents.active_tab, 5u);
}

TEST_F(CentralPanel, EachTabKeepsItsOwnUndoHistory) {
  open_three(0);
  testing::EditorDriver editor(h);
  editor.click(0, 4);
  h.type("!");
  ASSERT_EQ(app.documents.open_tabs[0].text, "// a!\n");
  h.click("b.rs");
  ASSERT_EQ(app.documents.active_tab, 1u);
  editor.click(0, 4);
  h.press(ImGuiKey_Z, true);  // nothing typed in b.rs: nothing to undo
  EXPECT_EQ(app.documents.open_tabs[1].text, "// b\n");
  EXPECT_EQ(app.documents.open_tabs[0].text, "// a!\n");
  // The label carries a dot now, as a.rs holds an unsaved edit. The undo pressed in b.rs left that
  // edit alone, so it is still here to take back.
  h.click("a.rs ●");
  editor.click(0, 0);
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(app.documents.open_tabs[0].text, "// a\n");
}

}  // namespace
}  // namespace oak

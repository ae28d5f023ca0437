// The find bar and the "Go to line" field above the editor, driven through
// the real frame with keys, typing and clicks.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "editor/ui/find_marks.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"

namespace oak {
namespace {

using testing::EditorDriver;
using testing::GuiHarness;
using testing::MenuDriver;

constexpr char kQuery[] = "##find_query";
constexpr char kReplacement[] = "##find_replacement";
constexpr char kLine[] = "##go_to_line";
constexpr char kLineHint[] = "Type a line, like 42 or 42:7";
constexpr int kF = 'F', kG = 'G', kH = 'H', kF3 = 292;
constexpr float kLineHeight = 14.0f;

// "    led.toggle(); // step N" for N from 0: one "led" on every line.
std::string led_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "    led.toggle(); // step " + std::to_string(i) + "\n";
  return text;
}

class FindBar : public ::testing::Test {
 protected:
  void open(std::string text) {
    app.documents.open_tabs.push_back({"/project/src/main.rs", std::move(text)});
    app.documents.active_tab = 0;
    h.frames(2);
  }
  // Opens `text` with the caret at its start, and types `query` into the
  // bar that Ctrl+`key` opens.
  void search(std::string text, int key, std::string_view query) {
    open(std::move(text));
    editor.click(0, 0);
    h.press_native(key, true);
    h.type(query);
  }
  std::string& text() { return app.documents.open_tabs.at(0).text; }
  editor::EditorModel& model() { return app.documents.editors.for_tab(app.documents.open_tabs.at(0)).model; }
  editor::Selection selection() { return model().selection(); }
  std::size_t nth(std::string_view needle, int n) {
    std::size_t at = text().find(needle);
    for (int i = 0; i < n; ++i) at = text().find(needle, at + 1);
    return at;
  }
  bool field_active(const char* field) {
    const auto item = h.find_all(field);
    return item.size() == 1 && h.context()->ActiveId == item.front().id;
  }
  // Rectangles the editor drew in `colour` this frame.
  int rects_in(ImU32 colour) {
    ImGuiWindow* w = editor.scroll_window();
    if (!w) return -1;
    int vertices = 0;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) vertices += v.col == colour;
    return vertices / 4;
  }

  MyApp app;
  GuiHarness h{app};
  EditorDriver editor{h};
  MenuDriver menus{h};
};

TEST_F(FindBar, CountsAsYouTypeAndStepsBothWaysWrapping) {
  search(led_lines(17), kF, "le");
  ASSERT_TRUE(field_active(kQuery));
  EXPECT_TRUE(h.exists("1 of 34"));  // "toggle" has one too
  h.type("d");
  EXPECT_TRUE(h.exists("1 of 17"));
  EXPECT_EQ(selection(), (editor::Selection{4, 7}));

  const struct {
    const char* what;
    int key;
    bool shift;
    int index;  // of the match selected after the key
  } steps[] = {
      {"Enter", ImGuiKey_Enter, false, 1}, {"Enter", ImGuiKey_Enter, false, 2},
      {"F3", kF3, false, 3},               {"Shift+F3", kF3, true, 2},
      {"Shift+Enter", ImGuiKey_Enter, true, 1}, {"Shift+Enter", ImGuiKey_Enter, true, 0},
      {"Shift+Enter wraps", ImGuiKey_Enter, true, 16}, {"Enter wraps", ImGuiKey_Enter, false, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key == kF3) {
      h.press_native(kF3, false, s.shift);
    } else {
      h.press(static_cast<ImGuiKey>(s.key), false, s.shift);
    }
    const std::size_t at = nth("led", s.index);
    EXPECT_EQ(selection(), (editor::Selection{at, at + 3}));
    EXPECT_TRUE(h.exists(std::to_string(s.index + 1) + " of 17"));
  }

  // The field keeps the keyboard after Enter: typing refines the query.
  h.type("x");
  EXPECT_EQ(app.documents.find_bar.query, "ledx");
  EXPECT_TRUE(h.exists("No results"));
  EXPECT_EQ(selection(), (editor::Selection{4, 7}));  // nothing found: the selection stays
}

TEST_F(FindBar, MarksOnlyTheMatchesInViewAndScrollsToTheCurrentOne) {
  search(led_lines(10000), kF, "led");
  EXPECT_TRUE(h.exists("1 of 10000"));
  const int shown = rects_in(editor::ui::kFindMarkColour);
  EXPECT_GT(shown, 5);   // every line in view has one
  EXPECT_LT(shown, 100);  // and no more than fit in view
  EXPECT_EQ(rects_in(editor::ui::kCurrentFindMarkColour), 1);

  h.press(ImGuiKey_Enter, false, true);  // wraps to the last line
  h.frame();
  EXPECT_TRUE(h.exists("10000 of 10000"));
  ImGuiWindow* scroll = editor.scroll_window();
  ASSERT_NE(scroll, nullptr);
  const float last_line_y = 9999 * kLineHeight;
  EXPECT_GE(last_line_y, scroll->Scroll.y);
  EXPECT_LE(last_line_y + kLineHeight, scroll->Scroll.y + scroll->InnerRect.GetHeight());
  EXPECT_EQ(rects_in(editor::ui::kCurrentFindMarkColour), 1);
}

TEST_F(FindBar, CaseAndWholeWordTogglesChangeTheCount) {
  search("Led led LED ledger led_x\n", kF, "led");
  EXPECT_TRUE(h.exists("1 of 5"));
  const struct {
    const char* click;
    const char* count;
    std::size_t selected;
  } toggles[] = {
      {"Aa", "1 of 3", 4},    // led, ledger, led_x
      {"Word", "1 of 1", 4},  // led alone: '_' is a word character
      {"Aa", "1 of 3", 0},    // Led, led, LED
      {"Word", "1 of 5", 0},
  };
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.count);
    h.frames(30);  // no double click
    h.click(t.click);
    EXPECT_TRUE(h.exists(t.count));
    EXPECT_EQ(selection().lo(), t.selected);
  }
}

TEST_F(FindBar, ReplaceAllIsOneUndoStep) {
  const std::string original = "let a = 1;\nlet b = 1;\nlet c = 10;\n";
  search(original, kH, "1");
  h.click("Word");
  EXPECT_TRUE(h.exists("1 of 2"));
  h.click(kReplacement);
  h.type("two");
  h.click("Replace All");
  EXPECT_EQ(text(), "let a = two;\nlet b = two;\nlet c = 10;\n");
  EXPECT_EQ(app.status.get(), "Replaced 2 matches");
  EXPECT_TRUE(h.exists("No results"));

  h.press(ImGuiKey_Escape);  // the editor takes the keyboard
  h.press(ImGuiKey_Z, true);
  EXPECT_EQ(text(), original);
  h.press(ImGuiKey_Y, true);
  EXPECT_EQ(text(), "let a = two;\nlet b = two;\nlet c = 10;\n");
}

TEST_F(FindBar, ReplaceTakesTheCurrentMatchThenSelectsTheNext) {
  search("x = f(1); y = f(1); z = f(1);\n", kH, "f(1)");
  EXPECT_TRUE(h.exists("1 of 3"));
  h.click(kReplacement);
  h.type("f(2)");
  h.press(ImGuiKey_Enter);  // Enter in the replace field replaces
  EXPECT_EQ(text(), "x = f(2); y = f(1); z = f(1);\n");
  EXPECT_TRUE(h.exists("1 of 2"));
  EXPECT_TRUE(field_active(kReplacement));
  h.click("Replace");
  EXPECT_EQ(text(), "x = f(2); y = f(2); z = f(1);\n");
  const std::size_t last = nth("f(1)", 0);
  EXPECT_EQ(selection(), (editor::Selection{last, last + 4}));
}

TEST_F(FindBar, EscapeLeavesTheMatchSelectedAndTheKeyboardInTheEditor) {
  search("alpha beta gamma beta\n", kF, "beta");
  h.press(ImGuiKey_Enter);
  h.press(ImGuiKey_Escape);
  EXPECT_FALSE(h.exists(kQuery));
  EXPECT_FALSE(app.documents.find_bar.open);
  EXPECT_EQ(selection(), (editor::Selection{17, 21}));
  EXPECT_EQ(rects_in(editor::ui::kFindMarkColour) + rects_in(editor::ui::kCurrentFindMarkColour), 0);
  h.type("B");
  EXPECT_EQ(text(), "alpha beta gamma B\n");
}

TEST_F(FindBar, OpensWithTheSelectedWordFromTheEditorOrTheMenuButNotFromAnotherField) {
  open("let count = count + 1;\n");
  editor.double_click(0, 13);
  h.press_native(kF, true);
  EXPECT_EQ(app.documents.find_bar.query, "count");
  EXPECT_TRUE(h.exists("2 of 2"));  // the selected word is the current match
  h.press(ImGuiKey_Escape);

  // Typing in the prompt: the keys are the prompt's.
  h.frames(30);
  h.click("##prompt");
  for (const int key : {kF, kH, kG}) h.press_native(key, true);
  EXPECT_FALSE(app.documents.find_bar.open);
  EXPECT_FALSE(app.documents.go_to_line.open);
  EXPECT_FALSE(h.exists(kQuery));
  EXPECT_FALSE(h.exists(kLine));

  menus.choose("📝 Edit", "Replace");
  EXPECT_TRUE(h.exists(kQuery));
  EXPECT_TRUE(h.exists(kReplacement));
  EXPECT_TRUE(field_active(kQuery));
  menus.choose("📝 Edit", "Go to Line");
  EXPECT_FALSE(h.exists(kQuery));  // one bar at a time
  EXPECT_TRUE(field_active(kLine));
}

TEST_F(FindBar, GoToLinePutsTheCaretAtLineAndColumnOrHintsAtAnInvalidEntry) {
  std::string lines;
  for (int i = 1; i <= 300; ++i) lines += "line " + std::to_string(i) + "\n";
  open(lines);
  const auto start_of = [&](int line) { return line == 1 ? 0 : nth("\n", line - 2) + 1; };
  const struct {
    const char* entry;
    std::size_t caret;
  } entries[] = {
      {"5", start_of(5)},
      {" 3:4 ", start_of(3) + 3},
      {"250", start_of(250)},
      {"12:99", start_of(12) + 7},  // the column is clamped to the line
      {"9999", lines.size()},        // the empty line after the last break
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    h.press_native(kG, true);
    ASSERT_TRUE(field_active(kLine));
    h.type(e.entry);
    h.press(ImGuiKey_Enter);
    EXPECT_FALSE(h.exists(kLine));
    EXPECT_EQ(selection(), (editor::Selection{e.caret, e.caret}));
    h.frame();
    ImGuiWindow* scroll = editor.scroll_window();
    ASSERT_NE(scroll, nullptr);
    const float y = static_cast<float>(model().lines().line_of(e.caret)) * kLineHeight;
    EXPECT_GE(y, scroll->Scroll.y);
    EXPECT_LE(y + kLineHeight, scroll->Scroll.y + scroll->InnerRect.GetHeight());
  }
  h.type("Z");  // the editor has the keyboard again
  EXPECT_EQ(text(), lines + "Z");

  const std::size_t caret = model().caret();
  h.press_native(kG, true);
  h.type("12:x");
  h.press(ImGuiKey_Enter);
  EXPECT_TRUE(h.exists(kLineHint));
  EXPECT_TRUE(field_active(kLine));
  EXPECT_EQ(model().caret(), caret);
  h.type("3");  // a new entry takes the hint away
  EXPECT_FALSE(h.exists(kLineHint));
  h.press(ImGuiKey_Escape);
  EXPECT_FALSE(h.exists(kLine));
  EXPECT_EQ(model().caret(), caret);
}

}  // namespace
}  // namespace oak

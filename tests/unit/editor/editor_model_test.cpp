#include "editor/editor_model.hpp"
#include "util/text_nav.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace oak::editor {
namespace {

using Move = EditorModel::Move;

class EditorModelTest : public ::testing::Test {
 protected:
  // Binds before placing the caret, because the caret is an offset into the bound text. A second
  // call in the same test changes the same string, so the model takes it as an outside change and
  // does not start afresh.
  void open(std::string initial, std::size_t caret = 0) {
    text = std::move(initial);
    model.bind(text);
    model.set_caret(caret, false);
  }
  // One call per byte, as separate key presses, so that the joining of typed letters into undo
  // steps is exercised. Pass ASCII here: a longer character would arrive in broken parts.
  void type_each(std::string_view chars) {
    for (char c : chars) model.type_text(std::string(1, c));
  }
  // Records the caret after every step, so a step that cannot go further shows up as a repeated
  // offset.
  std::vector<std::size_t> walk(Move how, std::size_t steps) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < steps; ++k) {
      model.move(how, false);
      out.push_back(model.caret());
    }
    return out;
  }

  // Declared before the model that refers to it, so it is destroyed after the model.
  std::string text;
  EditorModel model;
};

TEST_F(EditorModelTest, EditsChangeTheBoundTextAtOnce) {
  open("");
  type_each("fn");
  EXPECT_EQ(text, "fn");
  model.type_text(" main");
  EXPECT_EQ(text, "fn main");
  // Typing replaces the selected "main" (3 to 7) and leaves the caret behind the new word: 3 + 5 =
  // 8.
  model.set_selection(3, 7);
  model.type_text("start");
  EXPECT_EQ(text, "fn start");
  EXPECT_EQ(model.caret(), 8u);
  model.select_all();
  model.paste("x\xE4\xB8\xAD");
  EXPECT_EQ(text, "x\xE4\xB8\xAD");
  EXPECT_EQ(model.caret(), 4u);
}

TEST_F(EditorModelTest, CaretStepsOverWholeCharacters) {
  // a, CJK (3 bytes), emoji (4), e + combining acute (3), flag (8), b
  const std::string s = "a\xE4\xB8\xAD\xF0\x9F\x98\x80" "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "b";
  // The character boundaries are 0, 1, 4, 8, 11, 19 and 20. The seventh step in either direction
  // has nowhere to go and repeats the last offset.
  open(s);
  EXPECT_EQ(walk(Move::char_right, 7), (std::vector<std::size_t>{1, 4, 8, 11, 19, 20, 20}));
  EXPECT_EQ(walk(Move::char_left, 7), (std::vector<std::size_t>{19, 11, 8, 4, 1, 0, 0}));
  model.set_caret(6, false);  // inside the emoji: snapped to its start
  EXPECT_EQ(model.caret(), 4u);
  model.set_caret(19, false);
  model.backspace();  // the whole flag goes
  EXPECT_EQ(text, s.substr(0, 11) + "b");
  model.set_caret(4, false);
  model.delete_forward();  // the whole emoji goes
  EXPECT_EQ(text, "a\xE4\xB8\xAD" "e\xCC\x81" "b");
}

TEST_F(EditorModelTest, WordMovementStopsAtWordAndPunctuationRuns) {
  open("let foo_bar = baz(1);\n  next");
  // Going right skips blanks and stops at the end of a run: 3 to 11 passes a blank and foo_bar.
  // The line break is a stop of its own, 21 to 22. Going left from 28 stops at the starts of runs
  // instead, and at the line start 22 after the indentation.
  EXPECT_EQ(walk(Move::word_right, 9),
            (std::vector<std::size_t>{3, 11, 13, 17, 18, 19, 21, 22, 28}));
  EXPECT_EQ(walk(Move::word_left, 9),
            (std::vector<std::size_t>{24, 22, 21, 19, 18, 17, 14, 12, 4}));
  model.select_word_at(6);
  EXPECT_EQ(model.selected_text(), "foo_bar");
  model.select_word_at(21);  // at the line end: the run before it
  EXPECT_EQ(model.selected_text(), ");");
  model.set_caret(11, false);
  // With true it deletes back to the word's start, 11 to 4, so the blanks on both sides of foo_bar
  // remain.
  model.backspace(true);
  EXPECT_EQ(text, "let  = baz(1);\n  next");
}

TEST_F(EditorModelTest, VerticalMovesKeepTheColumnInCells) {
  // Line 2 is three wide characters: cells 0-2, 2-4, 4-6.
  open("abcdef\nab\n\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\nabcdef", 5);
  // The lines start at 0, 7, 10 and 20. The wanted column stays 5 although the short line puts the
  // caret at column 2, which is why the last line is reached at 20 + 5 = 25.
  model.move(Move::line_down, false);
  EXPECT_EQ(model.caret(), 9u);  // end of "ab"
  model.move(Move::line_down, false);
  EXPECT_EQ(model.caret(), 19u);  // column 5 rounds to the end of the third character
  model.move(Move::line_down, false);
  EXPECT_EQ(model.caret(), 25u);  // back at column 5
  model.move(Move::line_up, true);
  EXPECT_EQ(model.selection(), (Selection{25, 19}));
  // A page longer than the text stops at the first or last line and still keeps column 5.
  model.move(Move::page_up, false, 10);
  EXPECT_EQ(model.caret(), 5u);
  model.move(Move::page_down, false, 10);
  EXPECT_EQ(model.caret(), 25u);
  model.move(Move::line_down, false);  // on the last line: to the end
  EXPECT_EQ(model.caret(), text.size());
}

TEST_F(EditorModelTest, HomeTogglesBetweenFirstTextAndLineStart) {
  open("x\n    let y;", 12);
  model.move(Move::home, false);
  EXPECT_EQ(model.caret(), 6u);
  model.move(Move::home, false);
  EXPECT_EQ(model.caret(), 2u);
  model.move(Move::home, false);
  EXPECT_EQ(model.caret(), 6u);
  model.move(Move::end, true);
  EXPECT_EQ(model.selected_text(), "let y;");
}

TEST_F(EditorModelTest, EndStopsBeforeACarriageReturn) {
  open("ab\r\ncd", 0);
  model.move(Move::end, false);
  EXPECT_EQ(model.caret(), 2u);
  model.move(Move::char_right, false);
  EXPECT_EQ(model.caret(), 4u);  // CR LF is one step
}

TEST_F(EditorModelTest, EnterKeepsIndentationAndOpensBlocks) {
  // The new line copies the line ending found in the text and the indentation of the caret's line,
  // one stop deeper after an opening brace. A closing brace right behind the caret moves to a line
  // of its own: from caret 10 in "    if x {}", one break and eight blanks give 19. A tab in the
  // old indentation is copied even though tab indenting was not switched on.
  const struct {
    std::string before;
    std::size_t caret;
    std::string after;
    std::size_t caret_after;
  } cases[] = {
      {"    foo();", 10, "    foo();\n    ", 15},
      {"    if x {}", 10, "    if x {\n        \n    }", 19},
      {"fn f() {", 8, "fn f() {\n    ", 13},
      {"a\r\n  b", 6, "a\r\n  b\r\n  ", 10},
      {"a\r  b", 5, "a\r  b\r  ", 8},
      {"\tx", 2, "\tx\n\t", 4},
  };
  for (const auto& c : cases) {
    open(c.before, c.caret);
    model.newline();
    EXPECT_EQ(text, c.after) << c.before;
    EXPECT_EQ(model.caret(), c.caret_after) << c.before;
  }
}

// `|` marks the caret. Keys: characters are typed one call each, except
// that "\b" is Backspace, "\n" Enter, "<" and ">" move the caret.
TEST_F(EditorModelTest, BracketsAndQuotesBringTheirPartner) {
  const struct {
    const char* before;
    const char* keys;
    const char* after;
  } cases[] = {
      {"|", "(", "(|)"},
      {"|", "()", "()|"},
      {"|", "[x]", "[x]|"},
      {"|", "((", "((|))"},
      {"|", "(())", "(())|"},
      {"|", "\"hi\"", "\"hi\"|"},
      {"|", "(\b", "|"},
      {"|", "(x\b\b", "|"},
      {"    if x |", "{\n", "    if x {\n        |\n    }"},
      {"|;", "(", "(|);"},
      {"f(1, |)", "[", "f(1, [|])"},
      {"|x", "(", "(|x"},                // before a word: no partner
      {"f(|)", ")", "f()|)"},            // a closer the user typed is not typed over
      {"(|)", "\b", "|)"},               // nor deleted with its opener
      {"|", "(<>)", "()|)"},             // leaving the pair ends it
      {"say|", "\"", "say\"|"},          // a quote after a word stays single
      {"\\|", "\"", "\\\"|"},
      {"r#|", "\"", "r#\"|\""},
      {"|\"", "\"", "\"|\""},            // before a quote that was there: single
  };
  for (const auto& c : cases) {
    std::string before = c.before;
    const std::size_t caret = before.find('|');
    before.erase(caret, 1);
    open(before, caret);
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case '\b': model.backspace(); break;
        case '\n': model.newline(); break;
        case '<': model.move(Move::char_left, false); break;
        case '>': model.move(Move::char_right, false); break;
        default: model.type_text(std::string(1, *k));
      }
    }
    std::string shown = text;
    shown.insert(model.caret(), "|");
    EXPECT_EQ(shown, c.after) << c.before << " + " << c.keys;
  }
}

TEST_F(EditorModelTest, SeveralCharactersOfOneFramePairAsIfTypedOneByOne) {
  open("");
  model.type_text("f(\"\xF0\x9F\x98\x80\")");
  EXPECT_EQ(text, "f(\"\xF0\x9F\x98\x80\")");
  EXPECT_EQ(model.caret(), text.size());
}

TEST_F(EditorModelTest, APairAndItsDeletionAreOneUndoStepEach) {
  open("");
  type_each("foo(");
  EXPECT_EQ(text, "foo()");
  model.undo();
  EXPECT_EQ(text, "foo");
  model.redo();
  EXPECT_EQ(text, "foo()");
  model.undo();
  model.undo();
  EXPECT_EQ(text, "");

  open("x = ", 4);
  type_each("[");
  model.backspace();
  EXPECT_EQ(text, "x = ");
  model.undo();
  EXPECT_EQ(text, "x = []");
  EXPECT_EQ(model.caret(), 5u);
  model.undo();
  EXPECT_EQ(text, "x = ");
}

TEST_F(EditorModelTest, ABracketTypedOverASelectionWrapsIt) {
  open("let v = a + b;");
  model.set_selection(8, 13);
  model.type_text("(");
  EXPECT_EQ(text, "let v = (a + b);");
  EXPECT_EQ(model.selected_text(), "a + b");
  model.undo();
  EXPECT_EQ(text, "let v = a + b;");
}

TEST_F(EditorModelTest, TabIndentsToTheNextStopAndWholeLinesWithASelection) {
  open("ab", 2);
  // From column 2 just two blanks are needed to reach the stop at column 4.
  model.indent();
  EXPECT_EQ(text, "ab  ");
  open("a\nb\n\nc", 0);
  model.set_selection(0, 6);  // lines a, b, the empty one and c
  model.indent();
  EXPECT_EQ(text, "    a\n    b\n\n    c");
  // The selection grows with the inserted blanks, so the outdent that follows works on the same
  // lines without selecting again.
  EXPECT_EQ(model.selected_text(), text);
  model.outdent();
  EXPECT_EQ(text, "a\nb\n\nc");
  model.outdent();  // nothing left to take away
  EXPECT_EQ(text, "a\nb\n\nc");
}

TEST_F(EditorModelTest, AFileIndentedWithTabsGetsTabs) {
  open("all:\n\tcc a.c", 5);
  model.set_tab_indent(true);
  // Without a selection one tab goes in at the caret; with one, every line it covers gets a tab at
  // its start.
  model.indent();
  EXPECT_EQ(text, "all:\n\t\tcc a.c");
  model.set_selection(0, text.size());
  model.indent();
  EXPECT_EQ(text, "\tall:\n\t\t\tcc a.c");
  model.outdent();
  EXPECT_EQ(text, "all:\n\t\tcc a.c");
  open("if x {", 6);
  model.set_tab_indent(true);
  model.newline();
  EXPECT_EQ(text, "if x {\n\t");
}

TEST(IndentsWithTabs, FollowsTheFileTypeThenTheMajorityOfIndentedLines) {
  // The path decides first: Makefile needs no text, and board.mk has no indented line. Otherwise
  // indented lines are counted: two with tabs against one with blanks gives true, while a tie of
  // one each gives false. A lone CR must count as a line end, or the last case would have no line
  // that starts with a tab.
  const struct {
    const char* path;
    const char* text;
    bool tabs;
  } cases[] = {
      {"Makefile", "", true},
      {"board.mk", "x = 1\n", true},
      {"main.rs", "fn f() {\n    a();\n}\n", false},
      {"main.rs", "fn f() {\n\ta();\n\tb();\n    c();\n}\n", true},
      {"notes.txt", "\ta\n    b\n", false},
      {"lone_cr.rs", "x {\r\tone\r\ttwo\r}", true},
  };
  for (const auto& c : cases) EXPECT_EQ(indents_with_tabs(c.path, c.text), c.tabs) << c.path << ": " << c.text;
}

TEST_F(EditorModelTest, BackspaceInIndentationGoesToThePreviousStop) {
  open("      x", 6);
  // Six blanks go back to the stop at 4, then straight to 0, so one press removes two blanks and
  // the next removes four.
  model.backspace();
  EXPECT_EQ(text, "    x");
  model.backspace();
  EXPECT_EQ(text, "x");
}

TEST_F(EditorModelTest, TypingCoalescesByWordAndUndoRedoWalksTheSteps) {
  open("");
  // Makes two steps, "hello" and " world": the blank opens a new step and the word after it joins
  // in. The third undo therefore finds nothing.
  type_each("hello world");
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(model.caret(), 5u);
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(text, "");
  EXPECT_FALSE(model.undo());
  EXPECT_TRUE(model.redo());
  EXPECT_TRUE(model.redo());
  EXPECT_EQ(text, "hello world");
  EXPECT_FALSE(model.redo());

  // Moving the caret ends a run.
  model.move(Move::char_left, false);
  // The caret is back where it was, yet the run has ended. Had "!!" joined the step of " world",
  // the undo below would leave "hello".
  model.move(Move::char_right, false);
  type_each("!!");
  model.undo();
  EXPECT_EQ(text, "hello world");

  // Backspaces in a row are one step; a new edit drops the redo list.
  model.backspace();
  model.backspace();
  model.backspace();
  EXPECT_EQ(text, "hello wo");
  model.undo();
  EXPECT_EQ(text, "hello world");
  model.type_text("?");
  EXPECT_FALSE(model.can_redo());
}

TEST_F(EditorModelTest, UndoRestoresTheSelectionThatWasReplaced) {
  open("let a = 1;");
  model.set_selection(4, 5);
  // The first letter replaces the selection and the next two join that step, so a single undo
  // brings back both the old text and its selection.
  type_each("abc");
  EXPECT_EQ(text, "let abc = 1;");
  model.undo();
  EXPECT_EQ(text, "let a = 1;");
  EXPECT_EQ(model.selection(), (Selection{4, 5}));
}

TEST_F(EditorModelTest, ReplaceRangeIsOneStepOfItsOwnWithTheGivenSelection) {
  open("let a = 1;", 10);
  type_each(" //");
  // Takes an offset, a length, the new text and the selection to leave behind. Undoing it later
  // restores the caret from before the call, 13, and not the range that was replaced.
  model.replace_range(4, 1, "alpha", {4, 9});
  EXPECT_EQ(text, "let alpha = 1; //");
  EXPECT_EQ(model.selection(), (Selection{4, 9}));
  type_each("x");  // typing right after starts a step of its own
  model.undo();
  EXPECT_EQ(text, "let alpha = 1; //");
  model.undo();
  EXPECT_EQ(text, "let a = 1; //");
  EXPECT_EQ(model.selection(), (Selection{13, 13}));
  model.undo();
  EXPECT_EQ(text, "let a = 1;");

  // A range beyond the end is clamped to the text.
  model.replace_range(8, 50, "2;", {50, 50});
  EXPECT_EQ(text, "let a = 2;");
  EXPECT_EQ(model.caret(), 10u);
}

TEST_F(EditorModelTest, CutRemovesAndReturnsTheSelection) {
  open("one two");
  model.select_word_at(5);
  EXPECT_EQ(model.cut(), "two");
  EXPECT_EQ(text, "one ");
  EXPECT_EQ(model.cut(), "");  // nothing selected: nothing happens
  EXPECT_EQ(text, "one ");
}

TEST_F(EditorModelTest, ReportsTheFirstChangedLine) {
  open("a\nb\nc\nd", 6);
  EXPECT_EQ(model.take_first_changed_line(), 0u);  // the first text is all new
  EXPECT_EQ(model.take_first_changed_line(), std::nullopt);
  model.type_text("x");
  model.set_caret(2, false);
  model.type_text("y");
  EXPECT_EQ(model.take_first_changed_line(), 1u);
  EXPECT_EQ(model.take_first_changed_line(), std::nullopt);
}

TEST_F(EditorModelTest, FirstTextIsNotAnUndoStep) {
  open("fn main() {}");
  EXPECT_FALSE(model.can_undo());
}

TEST_F(EditorModelTest, OutsideChangeIsAdoptedAsOneUndoableStep) {
  open("fn a() {}\nfn b() {}\n", 13);
  text += "// pasted\n";  // the menu's paste appends at the end
  // bind returns true when it finds the string changed and false when it already matches. The
  // final LF opens an empty last line, which makes four lines.
  EXPECT_TRUE(model.bind(text));
  EXPECT_FALSE(model.bind(text));
  EXPECT_EQ(model.caret(), 13u);
  EXPECT_EQ(model.lines().line_count(), 4u);
  model.type_text("x");
  EXPECT_EQ(text, "fn a() {}\nfn xb() {}\n// pasted\n");
  model.undo();
  model.undo();
  EXPECT_EQ(text, "fn a() {}\nfn b() {}\n");
}

TEST_F(EditorModelTest, OutsideChangeKeepsTheCaretOnACharacterInsideTheText) {
  open("fn main() {\nlet abcdefghij=1;\n}\n", 21);  // line 1, column 9
  text = "fn main() {\n    let \xF0\x9F\x98\x80\xF0\x9F\x98\x80 = 1;\n}\n";  // reformatted
  model.bind(text);
  // The caret is carried over by line and column, not by offset. The old offset 21 would now lie
  // within the first emoji, whose bytes run from 20 to 24.
  EXPECT_EQ(model.caret(), 24u);  // column 9 is inside the first emoji: after it
  model.move(Move::char_right, false);
  EXPECT_EQ(model.caret(), 28u);

  text = "x";  // reloaded much shorter
  model.bind(text);
  EXPECT_LE(model.caret(), 1u);
  model.move(Move::doc_end, false);
  model.type_text("y");
  EXPECT_EQ(text, "xy");
}

}  // namespace
}  // namespace oak::editor

namespace oak::editor {
namespace {

// Whatever is done, the caret stays on character boundaries, the line index
// matches the text, and undoing everything gives the first text back.
TEST(EditorModelInvariants, HoldUnderRandomOperations) {
  const std::string original = "fn f() {\r\n    // \xE4\xB8\xAD\xF0\x9F\x98\x80 e\xCC\x81\n\t\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA}\n";
  std::string text = original;
  EditorModel model;
  model.bind(text);
  // A fixed seed repeats the same sequence of operations, so a failing round can be reached again
  // with the same standard library.
  std::mt19937 rng(11);
  // The combining accent on its own can merge with the character before the caret, so typing it
  // may move character boundaries.
  const char* typed[] = {"a", " ", "\xE4\xB8\xAD", "\xCC\x81", "\xF0\x9F\x98\x80", "{", "}"};
  int edits = 0;
  for (int round = 0; round < 3000; ++round) {
    const bool extend = rng() % 3 == 0;
    // 0 to 11 are cast directly to Move, 12 places the caret and 13 to 16 edit. If Move gains or
    // loses values, these bounds must change with it.
    const std::size_t op = rng() % 17;
    if (op < 12) {
      model.move(static_cast<EditorModel::Move>(op), extend, 3);
    } else if (op == 12) {
      // Any byte offset may be drawn, even inside a character, so the model has to snap it.
      model.set_caret(std::uniform_int_distribution<std::size_t>(0, text.size())(rng), extend);
    } else if (edits < 400) {
      ++edits;
      switch (op) {
        case 13: model.type_text(typed[rng() % std::size(typed)]); break;
        case 14: model.backspace(rng() % 2 == 0); break;
        case 15: model.newline(); break;
        default: model.indent(); break;
      }
    }
    const Selection sel = model.selection();
    ASSERT_EQ(snap_to_cluster(text, sel.caret), sel.caret) << "round " << round;
    ASSERT_EQ(snap_to_cluster(text, sel.anchor), sel.anchor) << "round " << round;
    const LineIndex fresh(text);
    // The counts are compared first, so that the loop below asks the model for lines it has.
    ASSERT_EQ(model.lines().line_count(), fresh.line_count()) << "round " << round;
    for (std::size_t l = 0; l < fresh.line_count(); ++l) ASSERT_EQ(model.lines().line_start(l), fresh.line_start(l));
  }
  // The loop needs no body: undo does the work and returns false once no step is left. The first
  // bind is not a step, so the original text remains.
  while (model.undo()) {
  }
  EXPECT_EQ(text, original);
}

}  // namespace
}  // namespace oak::editor

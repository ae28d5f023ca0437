/*
 * Checks that laying out a text yields lines of contiguous coloured spans that cover each byte
 * once, and that incremental layout agrees with highlighting from scratch. The fixture pairs one
 * layouter with the grammar chosen for a Rust path, and several tests compare its lines with the
 * source text or with a plain-text layouter. The editing tests bind an EditorModel to a string,
 * change it through the model, then pass the string and the model's version to the layouter, so
 * the version must be read after the edit.
 */
#include "editor/highlight_layouter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/editor_model.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace oak::editor {
namespace {

// Member order matters: the layouter's initializer reads both set and theme, so they must be
// declared before it.
class HighlightLayouterTest : public ::testing::Test {
 protected:
  std::shared_ptr<const hl::SyntaxSet> set = hl::SyntaxSet::load_builtin();
  std::shared_ptr<const hl::Theme> theme = hl::Theme::load_builtin("base16-ocean.dark");
  HighlightLayouter layouter{set, theme, editor_grammar(*set, "src/main.rs")};

  // The text the lines cover, piece by piece, in order.
  static std::string reassemble(std::string_view text, const std::vector<HighlightLayouter::Line>& lines) {
    // Spans are relative to their line, so each must begin where the last ended and the final one
    // must end at the line's length. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    std::string out;
    for (const auto& line : lines) {
      std::size_t at = 0;
      for (const auto& span : line.spans) {
        EXPECT_EQ(span.begin, at);
        out += text.substr(line.offset + span.begin, span.end - span.begin);
        at = span.end;
      }
      EXPECT_EQ(at, line.length);
    }
    return out;
  }
};

TEST_F(HighlightLayouterTest, OnlyFilesOfAKnownExtensionAreColoured) {
  const hl::Grammar* rust = set->find_by_extension("rs");
  ASSERT_NE(rust, nullptr);
  const hl::Grammar* plain = &set->plain_text();
  struct Case {
    const char* file;
    const hl::Grammar* grammar;
  };
  // The last extension decides, case-sensitively: "archive.tar.rs" is Rust, while "lib.RS" and the
  // bare name ".rs" are plain text.
  const Case cases[] = {
      {"src/main.rs", rust}, {"build.rs", rust},       {"LICENSE", plain},    {"LICENSE-MIT", plain},
      {"README", plain},     {"README.md", plain},     {"notes.txt", plain},  {"Makefile", plain},
      {".rs", plain},        {"archive.tar.rs", rust}, {"lib.RS", plain},     {"Cargo.toml", plain},
  };
  // Comparing addresses proves that the set's own grammar object is returned, not merely an equal
  // one.
  for (const auto& c : cases) EXPECT_EQ(&editor_grammar(*set, c.file), c.grammar) << c.file;
}

TEST_F(HighlightLayouterTest, APlainTextFileGetsNoRustColours) {
  HighlightLayouter plain{set, theme, editor_grammar(*set, "LICENSE")};
  const std::string text = "fn main() { let x = 1; } // as Rust this would be coloured\n";
  const auto& lines = plain.layout(text);
  ASSERT_EQ(lines.size(), 1u);
  for (const auto& span : lines[0].spans) EXPECT_EQ(span.foreground, theme->default_foreground());
  const auto& rust_lines = layouter.layout(text);
  ASSERT_EQ(rust_lines.size(), 1u);
  EXPECT_GT(rust_lines[0].spans.size(), 1u) << "the same text as Rust has colours";
}

TEST_F(HighlightLayouterTest, CoversEveryByteOnceInOrder) {
  const std::string cases[] = {"", "fn main() {}", "fn a() {}\r\nlet s = \"\xE4\xB8\xAD\";\r\n",
                               "/* open\n \xF0\x9F\x98\x80 still */ x\n", "\n\n"};
  // One layouter takes all the texts in turn, so results left from the previous text must not leak
  // into the next.
  for (const auto& text : cases) {
    const auto& lines = layouter.layout(text);
    EXPECT_EQ(reassemble(text, lines), text);
    if (text.empty()) {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(HighlightLayouterTest, CarriageReturnStaysInTheLineItEnds) {
  const std::string text = "let a = 1;\r\nlet b = 2;\r\n";
  const auto& lines = layouter.layout(text);
  ASSERT_EQ(lines.size(), 2u);
  // Ten characters of code plus CR and LF make 12, which is also where the second line starts.
  EXPECT_EQ(lines[0].length, 12u);
  EXPECT_EQ(text.substr(lines[0].offset + lines[0].spans.back().begin,
                        lines[0].spans.back().end - lines[0].spans.back().begin).back(), '\n');
  EXPECT_EQ(lines[1].offset, 12u);
}

TEST_F(HighlightLayouterTest, ABlockCommentHasOneColourOnAllItsLines) {
  const std::string text = "/* one\ntwo\nthree */\nfn f() {}\n";
  const auto& lines = layouter.layout(text);
  ASSERT_EQ(lines.size(), 4u);
  const hl::Rgba comment = lines[0].spans.front().foreground;
  // A single span for "two\n" means that the line break shares the comment's colour.
  EXPECT_EQ(lines[1].spans.size(), 1u);
  EXPECT_EQ(lines[1].spans.front().foreground, comment);
  EXPECT_EQ(lines[2].spans.front().foreground, comment);
  EXPECT_NE(lines[3].spans.front().foreground, comment);
}

TEST_F(HighlightLayouterTest, AfterEditsMatchesAFreshFullHighlight) {
  std::string text = "fn main() {\n    let x = 1; // note\n    /* a\n b */\n    println!(\"{}\", x);\n}\n";
  EditorModel model;
  model.bind(text);
  // Laying out before the loop makes every round an update of earlier results rather than a first
  // pass.
  layouter.layout(text, model.version());
  std::mt19937 rng(3);
  const char* typed[] = {"/*", "*/", "\"", "\n", "x", "// ", "r#\"", "\"#", "'a", "{"};
  for (int round = 0; round < 300; ++round) {
    model.set_caret(std::uniform_int_distribution<std::size_t>(0, text.size())(rng), false);
    // Values 2 and 3 both type, so about half the rounds insert a token, many of which open or
    // close a comment or string and can recolour later lines.
    switch (rng() % 4) {
      case 0: model.backspace(); break;
      case 1: model.undo(); break;
      default: model.type_text(typed[rng() % std::size(typed)]); break;
    }
    const auto& lines = layouter.layout(text, model.version());
    const auto fresh = hl::highlight_text(text, editor_grammar(*set, "src/main.rs"), *theme);
    ASSERT_EQ(lines.size(), fresh.size()) << "round " << round;
    for (std::size_t l = 0; l < lines.size(); ++l) ASSERT_EQ(lines[l].spans, fresh[l]) << "round " << round << " line " << l;
  }
}

TEST_F(HighlightLayouterTest, TheSameVersionDoesNoWork) {
  std::string text = "fn main() {}\n";
  EditorModel model;
  model.bind(text);
  layouter.layout(text, model.version());
  EXPECT_GT(layouter.rehighlighted(), 0u);
  layouter.layout(text, model.version());
  // The count covers the latest call only: it falls back to 0 here, then reads 1 once typing has
  // changed the single line.
  EXPECT_EQ(layouter.rehighlighted(), 0u);
  model.set_caret(0, false);
  model.type_text("pub ");
  layouter.layout(text, model.version());
  EXPECT_EQ(layouter.rehighlighted(), 1u);
}

}  // namespace
}  // namespace oak::editor

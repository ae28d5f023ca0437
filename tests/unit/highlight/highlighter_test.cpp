// Whole-text highlighting: line splitting, span invariants, failing lines.
#include "highlight/highlighter.hpp"

#include <gtest/gtest.h>

#include "highlight/grammar.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"
#include "support/highlight_scopes.hpp"

namespace oak::hl {
namespace {

// Holds the set by shared pointer for as long as a test uses the grammar reference that rust()
// finds through it. Tests that highlight build their own Fixture, so they share no state.
struct Fixture {
  std::shared_ptr<const SyntaxSet> set = SyntaxSet::load_builtin();
  std::shared_ptr<const Theme> theme = Theme::load_builtin("base16-ocean.dark");
  const Grammar& rust() const { return *set->find_by_extension("rs"); }
};

// Opaque, so none of these can equal the all-zero value colour_at() gives for a byte that no span
// covers.
const Rgba kComment{0x65, 0x73, 0x7e, 255};
const Rgba kKeyword{0xb4, 0x8e, 0xad, 255};
const Rgba kDefault{0xc0, 0xc5, 0xce, 255};

// Every byte once, in order, no empty span, neighbours of different colour.
void expect_covers(const std::vector<LineSpans>& lines, const std::vector<std::string_view>& text_lines) {
  // Stops this helper before text_lines[i] could be read out of range. ASSERT returns from the
  // helper alone, so a test that goes on to index lines has to check the size again itself.
  ASSERT_EQ(lines.size(), text_lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      const StyledSpan& span = lines[i][k];
      EXPECT_EQ(span.begin, at) << "line " << i << " span " << k;
      EXPECT_LT(span.begin, span.end) << "line " << i << " span " << k;
      if (k > 0) {
        EXPECT_NE(span.foreground, lines[i][k - 1].foreground) << "line " << i << " span " << k;
      }
      // The next span has to begin here, which rules out gaps and overlaps; after the last span
      // the same value must equal the line's length.
      at = span.end;
    }
    EXPECT_EQ(at, text_lines[i].size()) << "line " << i;
  }
}

Rgba colour_at(const LineSpans& spans, std::size_t byte) {
  for (const auto& s : spans) {
    if (byte >= s.begin && byte < s.end) return s.foreground;
  }
  return Rgba{0, 0, 0, 0};
}

TEST(SplitLines, KeepsLineEndings) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  // A lone carriage return ends a line just as a line feed does, but the pair \r\n counts as one
  // ending. A final ending opens no extra empty line: "a\n" is one line, not two.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a\n"}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\nb\r\n", {"a\r\n", "b\r\n"}},
      {"\n\n", {"\n", "\n"}},
      {"\r", {"\r"}},
      {"a\rb\r\n\rc", {"a\r", "b\r\n", "\r", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(HighlightText, SpansCoverEveryByteOnceInOrder) {
  Fixture f;
  std::string text = testing::read_fixture("firmware.rs");
  ASSERT_FALSE(text.empty());
  // The second variant drops the last byte, so the final line is also tried with a different
  // ending. The check for empty text above keeps size() - 1 from wrapping round.
  for (std::string_view variant : {std::string_view(text), std::string_view(text).substr(0, text.size() - 1)}) {
    auto lines = highlight_text(variant, f.rust(), *f.theme);
    expect_covers(lines, split_lines(variant));
  }
}

TEST(HighlightText, EmptyTextHasNoLines) {
  Fixture f;
  EXPECT_TRUE(highlight_text("", f.rust(), *f.theme).empty());
}

TEST(HighlightText, LastLineWithoutLineFeedIsHighlighted) {
  Fixture f;
  auto lines = highlight_text("let a = 1;\nfn", f.rust(), *f.theme);
  ASSERT_EQ(lines.size(), 2U);
  ASSERT_EQ(lines[1].size(), 1U);
  EXPECT_EQ(lines[1][0], (StyledSpan{0, 2, kKeyword}));
}

TEST(HighlightText, CarriageReturnStaysInTheLineItEnds) {
  Fixture f;
  std::string_view text = "// note\r\nlet x = 1;\r\n";
  auto lines = highlight_text(text, f.rust(), *f.theme);
  expect_covers(lines, split_lines(text));
  ASSERT_EQ(lines.size(), 2U);
  // The comment runs to the end of its line, carriage return included.
  EXPECT_EQ(lines[0], (LineSpans{{0, 9, kComment}}));
  EXPECT_EQ(lines[1].back().end, 12U);
  EXPECT_EQ(colour_at(lines[1], 0), kKeyword);
}

TEST(HighlightText, BlockCommentIsColouredOnEveryLineItSpans) {
  Fixture f;
  std::string_view text = "/* one\n   /* two */\n   three */ fn\n";
  auto lines = highlight_text(text, f.rust(), *f.theme);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], (LineSpans{{0, 7, kComment}}));
  EXPECT_EQ(lines[1], (LineSpans{{0, 13, kComment}}));
  EXPECT_EQ(colour_at(lines[2], 3), kComment);
  EXPECT_EQ(colour_at(lines[2], 12), kKeyword);
}

TEST(HighlightText, FailingLineIsPlainAndTheNextGoesOnFromBeforeIt) {
  Fixture f;
  // The middle line is not UTF-8: it cannot be highlighted.
  std::string_view text = "/* open\nbad \xff fn\nstill */ fn\n";
  auto lines = highlight_text(text, f.rust(), *f.theme);
  expect_covers(lines, split_lines(text));
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[1], (LineSpans{{0, 9, kDefault}}));
  EXPECT_EQ(colour_at(lines[2], 0), kComment);
  EXPECT_EQ(colour_at(lines[2], 9), kKeyword);
}

TEST(HighlightText, DeeplyNestedCommentsStayLinear) {
  Fixture f;
  // Fifty thousand open comments: a stack and a scope path that deep must
  // cost time in proportion, and release without recursion. One per line, as
  // a single line that long would be cut short.
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "/*\n";
  text += "fn\n";
  auto lines = highlight_text(text, f.rust(), *f.theme);
  ASSERT_EQ(lines.size(), 50001U);
  // Nothing closes the 50,000 comments, so fn is comment text and forms one 3-byte span with its
  // line feed.
  EXPECT_EQ(lines.back(), (LineSpans{{0, 3, kComment}}));
}

TEST(HighlightText, PlainTextGrammarGivesOneDefaultSpanPerLine) {
  Fixture f;
  auto lines = highlight_text("fn main() {}\n// x\n", f.set->plain_text(), *f.theme);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], (LineSpans{{0, 13, kDefault}}));
  EXPECT_EQ(lines[1], (LineSpans{{0, 5, kDefault}}));
}

TEST(HighlightText, BoldAndItalicThemeRulesOnlyGiveTheirForeground) {
  Fixture f;
  auto theme = Theme::parse(R"json({"settings": [{"settings": {"foreground": "#111111"}},
      {"scope": "keyword", "settings": {"foreground": "#222222", "fontStyle": "bold italic"}},
      {"scope": "comment", "settings": {"fontStyle": "italic"}}]})json");
  ASSERT_TRUE(theme.ok());
  auto lines = highlight_text("if x {} // c\n", f.rust(), *theme.value());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(colour_at(lines[0], 0), (Rgba{0x22, 0x22, 0x22, 255}));
  // Byte 9 is the second slash. The comment rule sets only a font style, so the foreground comes
  // from the entry without a scope, 0x11.
  EXPECT_EQ(colour_at(lines[0], 9), (Rgba{0x11, 0x11, 0x11, 255}));
}

}  // namespace
}  // namespace oak::hl

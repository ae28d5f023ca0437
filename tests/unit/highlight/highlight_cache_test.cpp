// The per-line cache gives what a fresh whole-text highlight gives, with less work.
#include "highlight/highlight_cache.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "highlight/grammar.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"
#include "support/highlight_scopes.hpp"

namespace oak::hl {
namespace {

class HighlightCacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<const SyntaxSet> set_ = SyntaxSet::load_builtin();
  std::shared_ptr<const Theme> theme_ = Theme::load_builtin("base16-ocean.dark");
  const Grammar& rust() const { return *set_->find_by_extension("rs"); }

  // The cache's lines against a fresh highlight of the same text.
  void expect_fresh(const std::vector<HighlightCache::Line>& got, std::string_view text, const std::string& context) {
    auto want = highlight_text(text, rust(), *theme_);
    auto lines = split_lines(text);
    ASSERT_EQ(got.size(), want.size()) << context;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].offset, offset) << context << " line " << i;
      ASSERT_EQ(got[i].length, lines[i].size()) << context << " line " << i;
      ASSERT_EQ(got[i].spans, want[i]) << context << " line " << i;
      offset += lines[i].size();
    }
  }
};

TEST_F(HighlightCacheTest, UnchangedTextHighlightsNothing) {
  HighlightCache cache(rust(), *theme_);
  std::string text = testing::read_fixture("firmware.rs");
  cache.update(text);
  EXPECT_EQ(cache.rehighlighted(), split_lines(text).size());
  const auto& again = cache.update(text);
  EXPECT_EQ(cache.rehighlighted(), 0U);
  EXPECT_EQ(cache.first_changed(), again.size());
  expect_fresh(again, text, "unchanged");
}

TEST_F(HighlightCacheTest, EditInsideALineRehighlightsOnlyThatLine) {
  HighlightCache cache(rust(), *theme_);
  std::string text = testing::read_fixture("firmware.rs");
  cache.update(text);
  auto at = text.find("delay(CLOCK_HZ / 8);");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 6, "2 * ");
  expect_fresh(cache.update(text), text, "typed inside a call");
  EXPECT_EQ(cache.rehighlighted(), 1U);
  EXPECT_EQ(cache.first_changed(), split_lines(std::string_view(text).substr(0, at)).size() - 1);
  // A new line shifts the rest, which is reused as it is.
  text.insert(at, "let y = 3;\n        ");
  expect_fresh(cache.update(text), text, "inserted a line");
  EXPECT_EQ(cache.rehighlighted(), 2U);
}

TEST_F(HighlightCacheTest, CommentingOutABlockRehighlightsUntilTheStatesMeetAgain) {
  HighlightCache cache(rust(), *theme_);
  std::string text = testing::read_fixture("firmware.rs");
  const std::size_t total = split_lines(text).size();
  cache.update(text);
  std::size_t close_at = text.find("impl Write for Uart {");
  std::size_t open_at = text.find("pub struct Uart {");
  ASSERT_LT(open_at, close_at);
  text.insert(close_at, "*/\n");
  text.insert(open_at, "/*\n");
  expect_fresh(cache.update(text), text, "commented out a block");
  // From the opening line to the closing one; the state after it is the old one.
  std::size_t end = text.find("*/\nimpl Write") + 3;
  std::size_t spanned = split_lines(std::string_view(text).substr(open_at, end - open_at)).size();
  EXPECT_EQ(cache.rehighlighted(), spanned);
  EXPECT_LT(cache.rehighlighted(), total / 2);
}

TEST_F(HighlightCacheTest, SequencesOfWholeTextsMatchFreshHighlights) {
  // Each text follows the previous one in the same cache.
  const std::string_view texts[] = {
      "", "fn", "fn main", "fn main() {}\n", "fn main() {}\n", "/* a\nfn main() {}\n", "/* a\n*/fn main() {}\n",
      "x\n\n\n", "\n\n", "\r\n", "let s = \"\n\nb\";", "let s = \"\n\nb\"; // c\n", "", "// only\n",
  };
  HighlightCache cache(rust(), *theme_);
  for (std::string_view text : texts) {
    expect_fresh(cache.update(text), text, "text: " + std::string(text));
  }
}

TEST_F(HighlightCacheTest, FirstLineFlagIsPartOfTheMemo) {
  // \A holds on the first line only; a line moved off the top must change.
  auto grammar = Grammar::parse(R"json({"scopeName": "source.t",
      "patterns": [{"match": "\\Ax", "name": "keyword.first"}]})json");
  ASSERT_TRUE(grammar.ok());
  HighlightCache cache(*grammar.value(), *theme_);
  auto before = cache.update("x\n");
  auto after = cache.update("y\nx\n");
  ASSERT_EQ(after.size(), 2U);
  EXPECT_NE(before[0].spans, after[1].spans);
  EXPECT_EQ(after[1].spans, highlight_text("y\nx\n", *grammar.value(), *theme_)[1]);
}

TEST_F(HighlightCacheTest, RandomEditsGiveWhatAFreshHighlightGives) {
  const std::string_view snippets[] = {
      "/*", "*/", "\"", "r#\"", "\"#", "'a", "'", "//", "{", "}", "<", ">", "\n", "\r\n", "#[", "]",
      "fn f<T>() {}\n", "let s = \"x\\n\";\n", "0x1F_u8", "'\\u{1F600}'", "\xf0\x9f\x98\x80", "\xff",
      "/// doc\n", "b\"", "impl X for Y {\n", "    ",
  };
  std::mt19937 rng(20240611);
  std::string text = testing::read_fixture("firmware.rs");
  ASSERT_FALSE(text.empty());
  HighlightCache cache(rust(), *theme_);
  cache.update(text);
  for (int step = 0; step < 300; ++step) {
    std::uniform_int_distribution<std::size_t> where(0, text.size());
    std::size_t at = where(rng);
    std::string what;
    switch (rng() % 4) {
      case 0:
      case 1: {  // insert a snippet
        what = snippets[rng() % std::size(snippets)];
        text.insert(at, what);
        what = "insert " + what;
        break;
      }
      case 2: {  // delete a few bytes, possibly splitting a character or a line ending
        std::size_t n = std::min<std::size_t>(rng() % 12, text.size() - at);
        text.erase(at, n);
        what = "erase " + std::to_string(n);
        break;
      }
      default: {  // move a whole line elsewhere
        auto lines = split_lines(text);
        if (lines.empty()) break;
        std::string line(lines[rng() % lines.size()]);
        text.insert(at, line);
        what = "copy a line";
        break;
      }
    }
    if (step % 7 == 3) continue;  // the next update sees two edits at once
    expect_fresh(cache.update(text), text, "step " + std::to_string(step) + " (" + what + " at " + std::to_string(at) + ")");
    if (HasFatalFailure()) return;
  }
}

// Colouring a slice per update, with edits landing before, inside and after
// the lines not yet coloured, ends where one unlimited update would.
TEST_F(HighlightCacheTest, SlicedColouringMeetsTheUnlimitedResult) {
  const std::string_view snippets[] = {"/*", "*/", "\"", "\n", "fn g() {}\n", "// c\n", "}", "{\n"};
  std::mt19937 rng(7);
  std::string text = testing::read_fixture("firmware.rs");
  HighlightCache cache(rust(), *theme_);
  const ColouringBudget slice{5, std::nullopt};
  for (int step = 0; step < 200; ++step) {
    std::uniform_int_distribution<std::size_t> where(0, text.size());
    const std::size_t at = where(rng);
    text.insert(at, snippets[rng() % std::size(snippets)]);
    const auto& lines = cache.update(text, slice);
    EXPECT_LE(cache.rehighlighted(), 5u);
    // What is done is right already.
    const auto fresh = highlight_text(text, rust(), *theme_);
    for (std::size_t i = 0; i < cache.pending_from() && i < lines.size(); ++i)
      ASSERT_EQ(lines[i].spans, fresh[i]) << "step " << step << " line " << i;
    if (step % 10 != 9) continue;  // the next edit lands while work is left
    while (!cache.complete()) cache.update(text, slice);
    expect_fresh(cache.lines(), text, "step " + std::to_string(step));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace oak::hl

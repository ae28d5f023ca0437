#include "lsp/snippet.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace oak::lsp {
namespace {

struct Case {
  const char* snippet;
  const char* text;
  std::size_t final_stop;
  std::optional<std::pair<std::size_t, std::size_t>> first_stop;
};

class SnippetCases : public ::testing::TestWithParam<Case> {};

TEST_P(SnippetCases, ExpandsToTextWithStops) {
  const Case& c = GetParam();
  const ExpandedSnippet e = expand_snippet(c.snippet);
  EXPECT_EQ(e.text, c.text);
  EXPECT_EQ(e.final_stop, c.final_stop);
  ASSERT_EQ(e.first_stop.has_value(), c.first_stop.has_value());
  if (c.first_stop) {
    EXPECT_EQ(e.first_stop->begin, c.first_stop->first);
    EXPECT_EQ(e.first_stop->end, c.first_stop->second);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnippetCases,
    ::testing::Values(
        Case{"plain", "plain", 5, std::nullopt},
        Case{"foo($0)", "foo()", 4, std::nullopt},
        Case{"foo(${1:x}, ${2:y})$0", "foo(x, y)", 9, std::pair<std::size_t, std::size_t>{4, 5}},
        // The lowest number is the first stop, wherever it stands.
        Case{"${2:b} ${1:a}", "b a", 3, std::pair<std::size_t, std::size_t>{2, 3}},
        Case{"if ${1:cond} {\n\t$0\n}", "if cond {\n\t\n}", 11, std::pair<std::size_t, std::size_t>{3, 7}},
        // Nested placeholders keep all their text; the outer one is the stop.
        Case{"${1:a ${2:b} c}$0", "a b c", 5, std::pair<std::size_t, std::size_t>{0, 5}},
        Case{"${1:outer ${1:inner}}", "outer inner", 11, std::pair<std::size_t, std::size_t>{0, 11}},
        Case{"$1x", "x", 1, std::pair<std::size_t, std::size_t>{0, 0}},
        Case{"${0:done}", "done", 0, std::nullopt},
        // Escapes: \$ \} \\ anywhere, a backslash before anything else stays.
        Case{"cost \\$5 \\} \\\\ \\n", "cost $5 } \\ \\n", 14, std::nullopt},
        Case{"${1:a\\}b}", "a}b", 3, std::pair<std::size_t, std::size_t>{0, 3}},
        // Choices insert their first option; escaped separators are text.
        Case{"${1|one,two|}", "one", 3, std::pair<std::size_t, std::size_t>{0, 3}},
        Case{"${1|a\\,b,c|}", "a,b", 3, std::pair<std::size_t, std::size_t>{0, 3}},
        // What looks like a stop inside a choice is none.
        Case{"${3|x,y$1|}", "x", 1, std::pair<std::size_t, std::size_t>{0, 1}},
        // Variables: unknown ones insert their default, else nothing.
        Case{"$TM_SELECTED_TEXT!", "!", 1, std::nullopt},
        Case{"${NAME:fallback}", "fallback", 8, std::nullopt},
        Case{"${TM_FILENAME/(.*)/${1:/upcase}/g}x", "x", 1, std::nullopt},
        // Markup that is not markup stays as it was.
        Case{"$ 5", "$ 5", 3, std::nullopt},
        Case{"${1:open", "${1:open", 8, std::nullopt},
        Case{"${", "${", 2, std::nullopt},
        Case{"a$", "a$", 2, std::nullopt},
        // The first $0 wins; a later one is just a stop no more.
        Case{"a$0b$0c", "abc", 1, std::nullopt},
        // Bytes count, not characters.
        Case{"\xC3\xA9$0\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", 2, std::nullopt}));

TEST(Snippet, UnclosedMarkupIsTextButTheStopsInItCount) {
  const ExpandedSnippet e = expand_snippet("${1:a $0 b");
  EXPECT_EQ(e.text, "${1:a  b");
  EXPECT_EQ(e.final_stop, 6u);
  EXPECT_FALSE(e.first_stop);
}

}  // namespace
}  // namespace oak::lsp

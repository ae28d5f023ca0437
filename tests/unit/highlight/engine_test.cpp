// The grammar engine, one small inline grammar per feature.
#include <gtest/gtest.h>

#include "highlight/grammar.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/tokenizer.hpp"
#include "support/highlight_scopes.hpp"

namespace oak::hl {
namespace {

using testing::common_scopes;

// A grammar that fails to parse marks the test as failed but still yields an empty one, so callers
// can dereference the result without a check.
std::shared_ptr<const Grammar> grammar(std::string_view json) {
  auto g = Grammar::parse(json);
  EXPECT_TRUE(g.ok()) << (g.ok() ? "" : g.error().message);
  return g.ok() ? g.value() : Grammar::empty("source.broken", "broken");
}

struct Case {
  std::string_view text;
  std::string_view needle;
  // Counts from 0: in x "ab" y, occurrence 1 of the quote is the closing one.
  int occurrence;
  std::string_view scopes;  // every byte of the needle has exactly these
};

void expect_cases(const Grammar& g, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(common_scopes(g, c.text, c.needle, c.occurrence), c.scopes)
        << "text: " << c.text << "\nneedle: " << c.needle << " #" << c.occurrence;
  }
}

TEST(HighlightEngine, BeginEndNestsThroughItsOwnRepositoryEntry) {
  // The json delimiter is needed because patterns such as "\\)" contain a parenthesis followed by
  // a quote, which would end a plain raw string. The doubled backslash is for JSON, so the regex
  // engine gets \).
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"include": "#paren"}],
    "repository": {
      "paren": {"name": "meta.paren", "begin": "\\(", "end": "\\)", "patterns": [{"include": "#paren"}]}
    }})json");
  // Two parentheses are open at "a", so meta.paren appears twice. The first ")" closes only the
  // inner one, which leaves one level for "b".
  expect_cases(*g, {
                       {"((a) b)\n", "a", 0, "source.t meta.paren meta.paren"},
                       {"((a) b)\n", "b", 0, "source.t meta.paren"},
                       {"((a) b) c\n", "c", 0, "source.t"},
                       // The state carries the open parentheses to later lines.
                       {"(\n(\nx\n)\ny\n)\nz\n", "x", 0, "source.t meta.paren meta.paren"},
                       {"(\n(\nx\n)\ny\n)\nz\n", "y", 0, "source.t meta.paren"},
                       {"(\n(\nx\n)\ny\n)\nz\n", "z", 0, "source.t"},
                   });
}

TEST(HighlightEngine, ContentNameCoversOnlyTheInside) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "string", "contentName": "string.content", "begin": "\"", "end": "\"",
                  "beginCaptures": {"0": {"name": "punct.open"}}, "endCaptures": {"0": {"name": "punct.close"}}}]
    })json");
  // Both quotes belong to the rule and carry string, but string.content starts after the opening
  // one and stops before the closing one. Capture 0 is the whole begin or end match.
  expect_cases(*g, {
                       {"x \"ab\" y\n", "\"", 0, "source.t string punct.open"},
                       {"x \"ab\" y\n", "ab", 0, "source.t string string.content"},
                       {"x \"ab\" y\n", "\"", 1, "source.t string punct.close"},
                       {"x \"ab\" y\n", "y", 0, "source.t"},
                   });
}

TEST(HighlightEngine, WhileContinuesOnlyOnLinesThatMatchIt) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "quote", "begin": "^>", "while": "^>",
                  "whileCaptures": {"0": {"name": "quote.mark"}},
                  "patterns": [{"match": "\\d+", "name": "num"}]}]
    })json");
  // The while pattern is tried at the start of each line after the begin. Line "c" fails it, which
  // closes the quote, and "> d" then opens a new one. The ">" checked is the second, since the
  // first was matched by begin and not by while.
  const char* text = "> a\n> b 42\nc\n> d\n";
  expect_cases(*g, {
                       {text, "a", 0, "source.t quote"},
                       {text, ">", 1, "source.t quote quote.mark"},
                       {text, "42", 0, "source.t quote num"},
                       {text, "c", 0, "source.t"},
                       {text, "d", 0, "source.t quote"},
                   });
}

TEST(HighlightEngine, CapturesAreRetokenizedWithTheirOwnPatterns) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"match": "(\\w+)=(\\w+)", "name": "pair",
                  "captures": {"1": {"name": "key"},
                               "2": {"name": "value", "patterns": [{"match": "\\d+", "name": "digits"}]}}}]
    })json");
  // Group 2 is "ab12". Its own pattern picks out "12", and "ab" keeps just the capture's name. The
  // "=" is in the match but in no group, so it has only the rule's name.
  expect_cases(*g, {
                       {"k=ab12 rest\n", "k", 0, "source.t pair key"},
                       {"k=ab12 rest\n", "=", 0, "source.t pair"},
                       {"k=ab12 rest\n", "ab", 0, "source.t pair value"},
                       {"k=ab12 rest\n", "12", 0, "source.t pair value digits"},
                       {"k=ab12 rest\n", "rest", 0, "source.t"},
                   });
}

TEST(HighlightEngine, NestedCaptureGroupsStackTheirScopes) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"match": "((a)(b))c", "captures": {"1": {"name": "outer"}, "2": {"name": "first"},
                                                      "3": {"name": "second"}}}]
    })json");
  // Group 1 spans "ab" and encloses groups 2 and 3, so its scope must stay open while first closes
  // and second opens. The rule itself has no name, which leaves "c" with the root scope.
  expect_cases(*g, {
                       {"abc\n", "a", 0, "source.t outer first"},
                       {"abc\n", "b", 0, "source.t outer second"},
                       {"abc\n", "c", 0, "source.t"},
                   });
}

TEST(HighlightEngine, EndPatternTakesTheBeginCapturesLiterally) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "heredoc", "begin": "<<([\\w.]+)", "end": "^\\1$"}]
    })json");
  // "a.b" must end the block only as written: the dot is not "any character".
  const char* text = "x <<a.b\naxb\na.b\nafter\n";
  // The second "a.b" is the deciding case. If the dot matched any character, "axb" would end the
  // block while still carrying heredoc as the end match, and the "a.b" line would then fall
  // outside it.
  expect_cases(*g, {
                       {text, "axb", 0, "source.t heredoc"},
                       {text, "a.b", 1, "source.t heredoc"},
                       {text, "after", 0, "source.t"},
                   });
}

TEST(HighlightEngine, BackReferenceInWhile) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "block", "begin": "^(\\s*)-", "while": "^\\1 "}]
    })json");
  // The begin captures two spaces, so while asks for those two and one more. "   b" has three; "
  // c" has two and ends the block.
  const char* text = "  -a\n   b\n  c\n";
  expect_cases(*g, {
                       {text, "b", 0, "source.t block"},
                       {text, "c", 0, "source.t"},
                   });
}

TEST(HighlightEngine, GAnchorHoldsOnlyWhereTheBeginMatchEnded) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "box", "begin": "\\[", "end": "\\]",
                  "patterns": [{"match": "\\Gx", "name": "first"}, {"match": "x", "name": "other"}]},
                 {"name": "block", "begin": "^start\\n", "end": "^end",
                  "patterns": [{"match": "\\Gy", "name": "first"}, {"match": "y", "name": "other"}]}]
    })json");
  // In "[xx]" the begin match ends at offset 1, so \G holds for the first x and not for the one at
  // offset 2. Where both patterns match at the same place, the one listed first wins, so the \G
  // pattern has to precede the plain one.
  expect_cases(*g, {
                       {"[xx]\n", "x", 0, "source.t box first"},
                       {"[xx]\n", "x", 1, "source.t box other"},
                       {"[ x]\n", "x", 0, "source.t box other"},
                       // A begin that took the line ending anchors \G at the next line's start.
                       {"start\nyy\nend\n", "y", 0, "source.t block first"},
                       {"start\nyy\nend\n", "y", 1, "source.t block other"},
                   });
}

TEST(HighlightEngine, AAnchorHoldsOnlyOnTheFirstLine) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"match": "\\Ax", "name": "start"}, {"match": "x", "name": "later"}]
    })json");
  // Both patterns match the first x, and the earlier one wins. The second x also stands at the
  // start of its line, where ^ would hold but \A must not.
  expect_cases(*g, {
                       {"x\nx\n", "x", 0, "source.t start"},
                       {"x\nx\n", "x", 1, "source.t later"},
                   });
}

TEST(HighlightEngine, IncludeResolvesRepositoryEntriesInnermostFirst) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"include": "#group"}, {"include": "#word"}],
    "repository": {
      "word": {"match": "w", "name": "outer.word"},
      "group": {
        "begin": "\\{", "end": "\\}", "name": "group",
        "patterns": [{"include": "#word"}, {"include": "$self"}],
        "repository": {"word": {"match": "w", "name": "inner.word"}}
      }
    }})json");
  // Inside the braces "word" is found in the group's own repository, which hides the entry of the
  // same name at the root. Once the group closes, the root entry applies again.
  expect_cases(*g, {
                       {"w {w} w\n", "w", 0, "source.t outer.word"},
                       {"w {w} w\n", "w", 1, "source.t group inner.word"},
                       // $self brings the whole grammar back inside the group.
                       {"{{w}}\n", "w", 0, "source.t group group inner.word"},
                   });
}

TEST(HighlightEngine, BaseIsTheOutermostGrammarAndSelfTheIncludedOne) {
  // The first grammar includes one that comes later in the list, so includes must resolve whatever
  // order the sources are given in.
  auto set = SyntaxSet::from_sources({R"json({
    "scopeName": "source.a",
    "patterns": [{"match": "a", "name": "a.word"}, {"include": "source.b"}]
    })json",
                                      R"json({
    "scopeName": "source.b",
    "patterns": [{"match": "b", "name": "b.word"},
                 {"begin": "\\[", "end": "\\]", "name": "square", "patterns": [{"include": "$base"}]},
                 {"begin": "\\(", "end": "\\)", "name": "round", "patterns": [{"include": "$self"}]}]
    })json"});
  ASSERT_TRUE(set.ok()) << set.error().message;
  const Grammar* a = set.value()->find_by_scope("source.a");
  ASSERT_NE(a, nullptr);
  const char* text = "b [a] (a b)\n";
  // The square brackets bring in $base, which is source.a, so "a" is matched there. The round ones
  // bring in $self, which is source.b and has no rule for "a". The root scope stays source.a
  // throughout, because tokenizing started from that grammar.
  expect_cases(*a, {
                       {text, "b", 0, "source.a b.word"},
                       {text, "a", 0, "source.a square a.word"},
                       {text, "a", 1, "source.a round"},
                       {text, "b", 1, "source.a round b.word"},
                   });
}

TEST(HighlightEngine, UnknownIncludesAndSelfReferringIncludesResolveToNothing) {
  // The three dead includes stand ahead of the one live rule, so "k" gets its name only if each is
  // passed over. loop1 and loop2 include each other, and following them without noting the entries
  // already visited would never end.
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"include": "#missing"}, {"include": "source.nowhere"}, {"include": "#loop1"},
                 {"match": "k", "name": "k"}],
    "repository": {"loop1": {"include": "#loop2"}, "loop2": {"include": "#loop1"}}
    })json");
  expect_cases(*g, {{"k\n", "k", 0, "source.t k"}});
}

TEST(HighlightEngine, RulesThatConsumeNothingDoNotLoop) {
  // These rules match by lookahead alone, so the position does not move. "stuck" can open and
  // close at the same x for ever, and "zed" can open "inner" again and again at one z, unless the
  // tokenizer forces progress.
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"begin": "(?=x)", "end": "(?=x)", "name": "stuck"},
                 {"match": "(?=y)", "name": "empty"},
                 {"begin": "(?=z)", "end": "(?!z)", "name": "zed",
                  "patterns": [{"begin": "(?=z)", "end": "(?=z)", "name": "inner"}]},
                 {"match": "q", "name": "q"}]
    })json");
  hl::Tokenizer tokenizer(*g);
  RuleStack state = tokenizer.initial_state();
  for (std::string_view line : {"axb\n", "ayb\n", "azzb\n", "q\n"}) {
    auto result = tokenizer.tokenize_line(line, state, false);
    ASSERT_TRUE(result.ok()) << line;
    // Guards the front() call below, which is undefined on an empty list.
    ASSERT_FALSE(result.value().tokens.empty());
    EXPECT_EQ(result.value().tokens.front().begin, 0U);
    // A rule left open by one line goes into the next, so the lines test the leftover states as
    // well as the fresh one.
    state = result.value().state;
  }
  // Whatever a stuck line left behind, a later line is still tokenized.
  expect_cases(*g, {{"q\n", "q", 0, "source.t q"}, {"ayb\nq\n", "q", 0, "source.t q"}});
}

TEST(HighlightEngine, ApplyEndPatternLastLetsInnerPatternsWinTies) {
  auto last = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"begin": "\\[", "end": "\\]", "name": "box", "applyEndPatternLast": 1,
                  "patterns": [{"match": "\\]\\]", "name": "escaped"}]}]
    })json");
  auto first = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"begin": "\\[", "end": "\\]", "name": "box",
                  "patterns": [{"match": "\\]\\]", "name": "escaped"}]}]
    })json");
  // At offset 2 of "[a]]b] c" the end pattern and the inner "]]" both match. With the flag the
  // inner one wins and takes both brackets, so the box lasts until the "]" after "b". Without it
  // the first "]" closes the box and "b" is outside.
  expect_cases(*last, {{"[a]]b] c\n", "]]", 0, "source.t box escaped"},
                       {"[a]]b] c\n", "b", 0, "source.t box"},
                       {"[a]]b] c\n", "c", 0, "source.t"}});
  expect_cases(*first, {{"[a]]b] c\n", "b", 0, "source.t"}});
}

TEST(HighlightEngine, NamesTakeTextFromCaptures) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"match": "(\\w+):", "name": "key.$1"}, {"match": "@(\\w+)", "name": "at.${1:/downcase}"}]
    })json");
  // $1 is replaced by the text of the capture, giving key.foo, and the /downcase form turns BAR
  // into bar. Scope names can thus depend on the text and not just on the grammar.
  expect_cases(*g, {{"foo: x\n", "foo", 0, "source.t key.foo"}, {"@BAR\n", "BAR", 0, "source.t at.bar"}});
}

TEST(HighlightEngine, StatesCompareByContentNotIdentity) {
  auto g = grammar(R"json({
    "scopeName": "source.t",
    "patterns": [{"name": "raw", "begin": "r(#*)\"", "end": "\"\\1"}]
    })json");
  hl::Tokenizer tokenizer(*g);
  auto one = tokenizer.tokenize_line("r#\"\n", tokenizer.initial_state(), true);
  // The same string opens two bytes further along, so equality must not depend on the column where
  // a rule began.
  auto two = tokenizer.tokenize_line("x r#\"\n", tokenizer.initial_state(), true);
  auto other = tokenizer.tokenize_line("r##\"\n", tokenizer.initial_state(), true);
  // Calling value() below needs all three results to have succeeded.
  ASSERT_TRUE(one.ok() && two.ok() && other.ok());
  // Shows that the two states are separate objects; otherwise the next check could pass on pointer
  // equality alone.
  EXPECT_NE(one.value().state.get(), two.value().state.get());
  EXPECT_TRUE(same_state(one.value().state, two.value().state));
  // Same rule, different resolved end pattern: the next lines differ.
  EXPECT_FALSE(same_state(one.value().state, other.value().state));
  // One open rule differs from none. Comparing by content is what lets a cache stop recolouring at
  // the line where the old and new states agree.
  EXPECT_FALSE(same_state(one.value().state, tokenizer.initial_state()));
}

TEST(HighlightEngine, BrokenPatternsAndJsonAreReportedAtLoad) {
  // The unclosed group is caught by parse itself, before any line is tokenized with the pattern.
  EXPECT_FALSE(Grammar::parse(R"json({"scopeName": "source.t", "patterns": [{"match": "(unclosed"}]})json").ok());
  EXPECT_FALSE(Grammar::parse("{not json").ok());
  // Valid JSON, but an array where a grammar has to be an object.
  EXPECT_FALSE(Grammar::parse("[]").ok());
}

TEST(HighlightEngine, InvalidUtf8LineIsAnError) {
  auto g = grammar(R"json({"scopeName": "source.t", "patterns": [{"match": "a", "name": "a"}]})json");
  hl::Tokenizer tokenizer(*g);
  // The byte 0xFF never occurs in UTF-8. The failure comes back in the result, even though the "a"
  // before it could be matched, so callers must check ok() before using the tokens or the state.
  EXPECT_FALSE(tokenizer.tokenize_line("a\xff\n", tokenizer.initial_state(), true).ok());
}

}  // namespace
}  // namespace oak::hl

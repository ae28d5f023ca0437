/*
 * Plays the part of a find bar over an editor model. The text, its version, the query and the
 * options go to the match cache, which searches when one of them changed and reports what kind of
 * change it was. The session uses that report to decide whether to select a match, and stepping
 * and replacing then work on the cached matches. Matches are pairs of byte offset and length, so
 * they fit just the text they were found in and must be refreshed after an edit.
 */
#include "editor/find_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::editor {
namespace {

class FindSessionTest : public ::testing::Test {
 protected:
  void open(std::string initial, std::size_t caret = 0) {
    text = std::move(initial);
    model.bind(text);
    model.set_caret(caret, false);
  }
  // What the bar does each frame: bring the matches up to date and follow
  // a new query.
  bool search(std::string query, FindOptions options = {}) {
    session.query = std::move(query);
    session.options = options;
    // The language does not fix the order in which arguments are evaluated, so matches() must hand
    // out a reference to the cache's list: follow then sees what refresh found, even if matches()
    // was evaluated first.
    return session.follow(model, matches(), cache.refresh(text, model.version(), session.query, options));
  }
  const std::vector<Match>& matches() const { return cache.matches(); }

  std::string text;
  EditorModel model;
  MatchCache cache;
  FindSession session;
};

TEST(MatchCache, SearchesAgainOnlyWhenTextOrQueryChanged) {
  using Change = MatchCache::Change;
  MatchCache cache;
  const FindOptions exact{.match_case = true};
  EXPECT_EQ(cache.refresh("a A a", 1, "a", {}), Change::query);
  EXPECT_EQ(cache.matches().size(), 3u);
  EXPECT_EQ(cache.refresh("a A a", 1, "a", {}), Change::none);
  EXPECT_EQ(cache.refresh("a A a", 1, "a", exact), Change::query);
  EXPECT_EQ(cache.matches().size(), 2u);
  // The version number tells the cache that the text is new. With the same query this is reported
  // as a text change, which must not move the selection.
  EXPECT_EQ(cache.refresh("a A a a", 2, "a", exact), Change::text);
  EXPECT_EQ(cache.matches().size(), 3u);
  EXPECT_EQ(cache.refresh("a A a a", 2, "A", exact), Change::query);
  EXPECT_EQ(cache.matches(), (std::vector<Match>{{2, 1}}));

  // An edit seen by whoever draws: the same query, the new text.
  cache.refresh_text("A A", 3);
  EXPECT_EQ(cache.matches(), (std::vector<Match>{{0, 1}, {2, 1}}));
  EXPECT_EQ(cache.refresh("A A", 3, "A", exact), Change::none);

  cache.clear();
  EXPECT_TRUE(cache.matches().empty());
  cache.refresh_text("A A A", 4);  // cleared: nothing to search for
  EXPECT_TRUE(cache.matches().empty());
  // Clearing forgets the query as well, so the same one counts as new again.
  EXPECT_EQ(cache.refresh("A A A", 4, "A", exact), Change::query);
}

TEST_F(FindSessionTest, TypingSelectsTheFirstMatchFromWhereTheSearchStarted) {
  open("foo bar foo baz foo", 5);
  EXPECT_TRUE(search("f"));
  EXPECT_EQ(model.selection(), (Selection{8, 9}));
  // The longer query is searched from 5, where the search began. Searching on from the end of the
  // selected "f", at 9, would jump to the match at 16.
  EXPECT_TRUE(search("fo"));
  EXPECT_EQ(model.selection(), (Selection{8, 10}));  // grows in place, does not move on
  EXPECT_FALSE(search("fox"));
  EXPECT_EQ(model.selection(), (Selection{8, 10}));  // no result: the selection stays
  EXPECT_TRUE(search("foo"));
  EXPECT_EQ(model.selection(), (Selection{8, 11}));

  // A caret the user moved starts the next search there.
  model.set_caret(12, false);
  EXPECT_TRUE(search("fo"));
  EXPECT_EQ(model.selection(), (Selection{16, 18}));
  // Past the last match it wraps to the first.
  model.set_caret(18, false);
  EXPECT_TRUE(search("foo"));
  EXPECT_EQ(model.selection(), (Selection{0, 3}));
}

TEST_F(FindSessionTest, OnlyANewQueryMovesTheSelection) {
  open("ab ab ab", 4);
  search("ab");
  EXPECT_EQ(model.selection(), (Selection{6, 8}));
  model.set_caret(0, false);
  // The caret was moved to 0 on purpose: without a new query it has to stay there, even when an
  // edit has changed the matches.
  EXPECT_FALSE(session.follow(model, matches(), MatchCache::Change::none));
  EXPECT_FALSE(session.follow(model, matches(), MatchCache::Change::text));
  EXPECT_EQ(model.selection(), (Selection{0, 0}));
}

TEST_F(FindSessionTest, StepsWrapBothWays) {
  open("x1 x2 x3", 0);
  search("x");
  ASSERT_EQ(model.selection(), (Selection{0, 1}));
  std::vector<std::size_t> forward, backward;
  // The matches start at 0, 3 and 6. Four steps are one more than there are matches, so each
  // direction passes the wrap: forward from 6 to 0, backward from 0 to 6.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(session.step(model, matches(), true));
    forward.push_back(model.selection().lo());
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(session.step(model, matches(), false));
    backward.push_back(model.selection().lo());
  }
  EXPECT_EQ(forward, (std::vector<std::size_t>{3, 6, 0, 3}));
  EXPECT_EQ(backward, (std::vector<std::size_t>{0, 6, 3, 0}));

  search("nothing");
  EXPECT_FALSE(session.step(model, matches(), true));
  EXPECT_FALSE(session.step(model, matches(), false));
  EXPECT_EQ(model.selection(), (Selection{0, 1}));
}

TEST_F(FindSessionTest, OpeningTakesASelectionWithinOneLineAsTheQuery) {
  // "value" covers 4 to 9, with the CR at 9 and the LF at 10. Both 4 to 12 and 10 to 12 contain a
  // line break, so the old query is kept.
  const struct {
    const char* what;
    Selection selection;
    bool replace;
    std::string query;
  } cases[] = {
      {"a word", {4, 9}, false, "value"},
      {"backwards, for replacing", {9, 4}, true, "value"},
      {"nothing selected", {6, 6}, false, "old"},
      {"over a line break", {4, 12}, false, "old"},
      {"a CR LF line end", {10, 12}, true, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open("let value\r\n = 1;");
    model.set_selection(c.selection.anchor, c.selection.caret);
    // Starts from a fresh session, or the open and focus flags set by the previous case would
    // satisfy the checks below.
    session = {};
    session.query = "old";
    session.open_bar(model, c.replace);
    EXPECT_TRUE(session.open);
    EXPECT_EQ(session.replacing, c.replace);
    EXPECT_EQ(session.query, c.query);
    EXPECT_TRUE(session.focus_query);
  }
}

TEST_F(FindSessionTest, ReplaceOneReplacesTheSelectedMatchThenSelectsTheNext) {
  open("foo foo foo", 0);
  session.replacement = "foofoo";  // holds the query: must not be found again in place
  search("foo");
  ASSERT_EQ(model.selection(), (Selection{0, 3}));
  // Takes the cache rather than a list of matches, because the replacement shifts what follows:
  // the second "foo" moves from 4 to 7 and has to be found again.
  EXPECT_TRUE(session.replace_one(model, cache));
  EXPECT_EQ(text, "foofoo foo foo");
  EXPECT_EQ(model.selection(), (Selection{7, 10}));

  // Without a selected match it only goes to the next one.
  model.set_caret(1, false);
  EXPECT_TRUE(session.replace_one(model, cache));
  EXPECT_EQ(text, "foofoo foo foo");
  EXPECT_EQ(model.selection(), (Selection{3, 6}));

  // One undo is enough, since the second call moved the selection without editing.
  model.undo();
  EXPECT_EQ(text, "foo foo foo");
}

TEST(MatchCount, SaysWhichMatchTheSelectionStandsOn) {
  const std::vector<Match> three{{0, 2}, {5, 2}, {9, 2}};
  // The selection has to equal a match, in either direction, or be a caret inside one: 10 lies
  // within the match from 9 to 11. In other cases just the total is given, with a singular form
  // for one.
  const struct {
    std::vector<Match> matches;
    Selection selection;
    const char* text;
  } cases[] = {
      {{}, {0, 0}, "No results"},
      {three, {5, 7}, "2 of 3"},
      {three, {7, 5}, "2 of 3"},
      {three, {10, 10}, "3 of 3"},  // the caret inside a match
      {three, {5, 6}, "3 results"},  // part of a match is not on it
      {three, {3, 3}, "3 results"},
      {{{4, 1}}, {0, 0}, "1 result"},
  };
  for (const auto& c : cases) EXPECT_EQ(match_count_text(c.matches, c.selection), c.text);
}

TEST_F(FindSessionTest, ReplaceAllIsOneUndoStepThatRestoresTheTextExactly) {
  const std::string original = "a=1; b=1; c=10;\nd=1;";
  open(original, 5);
  model.type_text("x");  // an earlier edit, which stays
  const std::string before = text;
  // Whole-word search leaves out the 1 in "10". The caret is at 6 after typing, so the match at 8
  // is selected and not the one at 2.
  search("1", {.match_case = true, .whole_word = true});
  const Selection on_second = model.selection();
  ASSERT_EQ(on_second, (Selection{8, 9}));

  const Result<std::size_t> replaced = replace_every_match(model, matches(), "one");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, 3u);
  EXPECT_EQ(text, "a=one; xb=one; c=10;\nd=one;");
  // The first replacement adds two bytes, which moves the second match from 8 to 10.
  EXPECT_EQ(model.selection(), (Selection{10, 13}));  // on the replacement of the match it was on

  EXPECT_TRUE(model.undo());
  EXPECT_EQ(text, before);
  EXPECT_EQ(model.selection(), on_second);
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(text, original);
  EXPECT_TRUE(model.redo());
  EXPECT_TRUE(model.redo());
  EXPECT_EQ(text, "a=one; xb=one; c=10;\nd=one;");
}

TEST_F(FindSessionTest, ReplaceAllWithNothingOrStaleMatchesChangesNothing) {
  open("abc abc");
  EXPECT_EQ(*replace_every_match(model, {}, "x"), 0u);
  // Offset 5 and length 9 reach past the seven bytes of text. That is an error, while an empty
  // list succeeds with a count of 0; neither leaves an undo step.
  const Result<std::size_t> stale = replace_every_match(model, {{5, 9}}, "x");
  EXPECT_FALSE(stale);
  EXPECT_EQ(text, "abc abc");
  EXPECT_FALSE(model.can_undo());
}

}  // namespace
}  // namespace oak::editor

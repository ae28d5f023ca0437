#include "editor/find.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::editor {

void PrintTo(const Match& m, std::ostream* os) { *os << "{" << m.offset << ", " << m.length << "}"; }

namespace {

constexpr FindOptions kExact{.match_case = true};
constexpr FindOptions kFolded{};
constexpr FindOptions kExactWord{.match_case = true, .whole_word = true};
constexpr FindOptions kFoldedWord{.whole_word = true};

TEST(FindAll, FindsNonOverlappingMatchesOnCharacterBoundaries) {
  const struct {
    const char* what;
    std::string text, needle;
    FindOptions options;
    std::vector<Match> matches;
  } cases[] = {
      {"case kept", "Foo foo FOO", "foo", kExact, {{4, 3}}},
      {"case ignored", "Foo foo FOO", "foo", kFolded, {{0, 3}, {4, 3}, {8, 3}}},
      {"whole word", "foo food _foo foo1 (foo)", "foo", kFoldedWord, {{0, 3}, {20, 3}}},
      {"whole word, exact", "Foo foo.foo", "foo", kExactWord, {{4, 3}, {8, 3}}},
      {"needle with punctuation", "a.b a.bc", "a.b", kExactWord, {{0, 3}}},
      {"left to right, no overlap", "aaaa", "aa", kExact, {{0, 2}, {2, 2}}},
      {"odd run", "aaa", "aa", kFolded, {{0, 2}}},
      {"a rejected hit steps by one", "aa aaa", "aa", kExactWord, {{0, 2}}},
      {"Ä and ä", "ÄRGER ärger", "ärger", kFolded, {{0, 6}, {7, 6}}},
      {"Ä and ä kept apart", "ÄRGER ärger", "ärger", kExact, {{7, 6}}},
      {"Σ, σ and final ς", "ΣΟΦΟΣ σοφος", "ΣΟΦΟΣ", kFolded, {{0, 10}, {11, 10}}},
      {"Cyrillic", "Привет ПРИВЕТ", "привет", kFolded, {{0, 12}, {13, 12}}},
      {"ß is not SS in simple folding", "größe GRÖSSE Größe", "GRÖßE", kFolded, {{0, 7}, {16, 7}}},
      {"match longer than the needle: Kelvin sign", "1 \xE2\x84\xAAm", "km", kFolded, {{2, 4}}},
      {"non-ASCII letters are word characters", "äfoo foo", "foo", kFoldedWord, {{6, 3}}},
      {"general punctuation is not", "“foo”", "foo", kExactWord, {{3, 3}}},
      {"multi-byte needle", "日本語 本", "本", kExact, {{3, 3}, {10, 3}}},
      {"bytes that are not UTF-8 are skipped", "b\xFF" "b", "b", kFolded, {{0, 1}, {2, 1}}},
      {"nor matched by U+FFFD", "\xFF", "\xEF\xBF\xBD", kFolded, {}},
      {"a real U+FFFD is text", "x\xEF\xBF\xBD", "\xEF\xBF\xBD", kFolded, {{1, 3}}},
      {"empty needle", "abc", "", kFolded, {}},
      {"needle not UTF-8", "a\xC3" "b", "\xC3", kExact, {}},
      {"needle longer than text", "ab", "abc", kFolded, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_all(c.text, c.needle, c.options), c.matches) << c.what;
  }
}

TEST(FindSteps, NextAndPreviousStepOverTheSelectedMatchAndWrap) {
  const std::vector<Match> matches = {{2, 3}, {10, 3}, {20, 3}};
  const struct {
    std::size_t offset;
    std::size_t next, previous;
  } cases[] = {
      {0, 0, 2},   // before all: previous wraps to the last
      {2, 0, 2},   // at match 0's start: it is next; nothing ends before
      {5, 1, 0},   // match 0 selected (its end): next is 1; from its end, previous is 0
      {10, 1, 0},  // match 1's start, as Find Previous passes it
      {13, 2, 1},
      {21, 0, 1},  // inside the last: next wraps to the first
      {99, 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_match(matches, c.offset), c.next) << c.offset;
    EXPECT_EQ(previous_match(matches, c.offset), c.previous) << c.offset;
  }
  EXPECT_EQ(next_match({}, 0), std::nullopt);
  EXPECT_EQ(previous_match({}, 0), std::nullopt);
}

TEST(FindSteps, MatchIndexNamesTheMatchUnderTheSelection) {
  const std::vector<Match> matches = {{2, 3}, {5, 3}, {20, 3}};
  const struct {
    std::size_t lo, hi;
    std::optional<std::size_t> index;
  } cases[] = {
      {5, 8, 1},              // exactly match 1, right after match 0
      {2, 5, 0},
      {6, 6, 1},              // caret inside
      {5, 5, 1},              // caret at a start that is also the previous end
      {20, 20, 2},
      {23, 23, std::nullopt},  // a match's end is not in it
      {0, 0, std::nullopt},
      {2, 4, std::nullopt},   // part of a match
      {2, 8, std::nullopt},   // two matches
  };
  for (const auto& c : cases)
    EXPECT_EQ(match_index(matches, c.lo, c.hi), c.index) << c.lo << ".." << c.hi;
  EXPECT_EQ(match_index({}, 0, 0), std::nullopt);
}

TEST(ReplaceAll, ReplacesEveryMatchOnceAndMapsOffsets) {
  const std::string text = "a b A";
  const auto matches = find_all(text, "a", kFolded);
  const auto replaced = replace_all(text, matches, "aa");
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(*replaced, "aa b aa");  // the replacement holds the needle: not searched again

  const std::string kelvin = "\xE2\x84\xAA" "m km";  // matches of 4 and 2 bytes
  const auto km = find_all(kelvin, "KM", kFolded);
  const auto shorter = replace_all(kelvin, km, "x");
  ASSERT_TRUE(shorter.ok());
  EXPECT_EQ(*shorter, "x x");

  const struct {
    std::size_t before, after;
  } offsets[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}};
  for (const auto& o : offsets) EXPECT_EQ(offset_after_replace(matches, 2, o.before), o.after) << o.before;
  EXPECT_EQ(offset_after_replace(km, 1, 1), 1u);  // inside the Kelvin match: after its replacement
  EXPECT_EQ(offset_after_replace(km, 1, kelvin.size()), shorter->size());
}

TEST(ReplaceAll, RefusesMatchesThatDoNotFitTheText) {
  const std::vector<std::vector<Match>> stale = {
      {{4, 3}},          // beyond the end
      {{0, 2}, {1, 2}},  // overlapping
      {{3, 1}, {0, 1}},  // out of order
  };
  for (const auto& matches : stale) EXPECT_FALSE(replace_all("abcde", matches, "x").ok());
  EXPECT_EQ(*replace_all("abc", {}, "x"), "abc");
}

}  // namespace
}  // namespace oak::editor

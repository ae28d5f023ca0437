/*
 * Checks line diffs in three ways: small texts with the edit written out, generated texts whose
 * answer is known from how they were built, and replays that must rebuild both inputs. diff_lines
 * gives the marked lines, unified_listing prints them with context, and diff_hunks groups them so
 * that mix_hunks can take back each group by itself. The random tests use fixed seeds, so a
 * failing round comes back on the next run.
 */
#include "util/line_diff.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace oak {
namespace {

// " a|-b|+c": one entry per line, marked by its kind.
std::string render(const std::vector<DiffLine>& lines) {
  std::string out;
  for (const DiffLine& line : lines) {
    if (!out.empty()) out += '|';
    out += line.kind == DiffLine::Kind::same ? ' ' : line.kind == DiffLine::Kind::removed ? '-' : '+';
    // The text comes without its line break, so lines that differ only in their break show as the
    // same word twice, as in "-b|+b".
    out += line.text;
  }
  return out;
}

struct Case {
  // Becomes part of the test's name, so it has to be unique in its table and made of letters and
  // digits.
  const char* name;
  const char* before;
  const char* after;
  const char* expected;
};

// An empty text counts as no lines, not as one empty line. Where several edits would do, the one
// that keeps the most lines is expected: for the moved line, keeping b, c and d costs two entries,
// while keeping a would cost six.
const Case kCases[] = {
    {"Identical", "a\nb\n", "a\nb\n", " a| b"},
    {"BothEmpty", "", "", ""},
    {"AllAdded", "", "x\ny\n", "+x|+y"},
    {"AllRemoved", "x\ny\n", "", "-x|-y"},
    {"ChangedMiddle", "a\nb\nc\n", "a\nB\nc\n", " a|-b|+B| c"},
    {"InsertedAboveAndBelow", "m\n", "top\nm\nend\n", "+top| m|+end"},
    {"MovedLineIsRemovedAndAdded", "a\nb\nc\nd\n", "b\nc\nd\na\n", "-a| b| c| d|+a"},
    {"LastLineWithoutBreak", "a\nb", "a\nb\n", " a|-b|+b"},
    {"BreakStyleCounts", "a\r\nb\n", "a\nb\n", "-a|+a| b"},
    {"RepeatedLinesKeepTheMost", "x\nx\ny\nx\n", "x\ny\nx\nx\n", " x|-x| y|+x| x"},
};

class LineDiffTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineDiffTest, GivesTheShortestEdit) {
  EXPECT_EQ(render(diff_lines(GetParam().before, GetParam().after)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, LineDiffTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Replaying the diff on `before` must give `after`, whatever the edit limit.
TEST(LineDiff, ReplayGivesTheNewTextEvenPastTheEditLimit) {
  std::string before, after;
  for (int i = 0; i < 300; ++i) {
    before += "line " + std::to_string(i % 7 == 0 ? i : i * 3) + "\n";
    after += "line " + std::to_string(i % 5 == 0 ? i : i * 3) + "\n";
  }
  for (std::size_t limit : {std::size_t(3), std::size_t(2000)}) {
    std::string rebuilt_after, rebuilt_before;
    std::size_t changes = 0;
    for (const DiffLine& line : diff_lines(before, after, limit)) {
      // An unchanged line belongs to both texts, a removed one only to the old and an added one
      // only to the new. Putting back "\n" is exact because each input line ends in one.
      if (line.kind != DiffLine::Kind::removed) rebuilt_after += std::string(line.text) + "\n";
      if (line.kind != DiffLine::Kind::added) rebuilt_before += std::string(line.text) + "\n";
      changes += line.kind != DiffLine::Kind::same;
    }
    EXPECT_EQ(rebuilt_after, after) << limit;
    EXPECT_EQ(rebuilt_before, before) << limit;
    // 85 of the 300 line pairs differ, so the shortest edit has at most 170 entries. Under the
    // limit of 3 the diff may be longer than needed, so no bound is set for it.
    if (limit == 2000) EXPECT_LT(changes, 300u);
  }
}

TEST(UnifiedListing, ShowsEachChangeWithItsContextUnderTheLineItStartsAt) {
  std::string before, after;
  for (int i = 1; i <= 20; ++i) {
    before += "l" + std::to_string(i) + "\n";
    after += (i == 5 ? std::string("five") : i == 16 ? std::string("sixteen") : "l" + std::to_string(i)) + "\n";
  }
  EXPECT_EQ(unified_listing(diff_lines(before, after), 1),
            "@@ line 4 @@\n l4\n-l5\n+five\n l6\n"
            "@@ line 15 @@\n l15\n-l16\n+sixteen\n l17\n");
  EXPECT_EQ(unified_listing(diff_lines(before, before)), "");
}

TEST(LineDiff, ALoneCarriageReturnEndsALine) {
  // If only a line feed ended a line, the whole text would be a single line, and the result one
  // removal and one addition.
  EXPECT_EQ(render(diff_lines("a\rb\rc\r", "a\rB\rc\r")), " a|-b|+B| c");
}

// Texts made of unique kept stretches and short changed ones, so that each
// changed stretch is known to be one hunk and any mix of them is known.
struct Sample {
  std::vector<std::string> kept;                               // kept.size() == changed.size() + 1
  std::vector<std::pair<std::string, std::string>> changed;  // (before, after)

  std::string text(const std::vector<int>& version) const {  // 0 before, 1 after, per change
    // The version list needs one entry per change. {1, 0} gives kept[0], the new first change,
    // kept[1], the old second change, kept[2].
    std::string out = kept[0];
    for (std::size_t i = 0; i < changed.size(); ++i)
      out += (version[i] ? changed[i].second : changed[i].first) + kept[i + 1];
    return out;
  }
};

Sample random_sample(std::mt19937& rng, std::size_t changes) {
  const char* breaks[] = {"\n", "\r\n", "\r"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Numbers the kept lines through the whole sample, so each can match only itself. Changed lines
  // are a single letter and cannot be taken for kept ones.
  int serial = 0;
  // Lines are never empty, so a CR and the next line's LF cannot join.
  auto kept_run = [&](int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += "kept " + std::to_string(serial++) + breaks[pick(3)];
    return out;
  };
  auto changed_run = [&] {
    std::string out;
    // Zero to three lines, so a change may also be a pure insertion or a pure removal.
    for (int i = pick(4); i > 0; --i) out += std::string(1, "xyz"[pick(3)]) + breaks[pick(3)];
    return out;
  };
  Sample s;
  s.kept.push_back(kept_run(pick(5)));
  for (std::size_t c = 0; c < changes; ++c) {
    // Drawn again while both runs are equal, since that would be no change and the number of hunks
    // would no longer be known.
    std::string old_run = changed_run(), new_run = changed_run();
    while (new_run == old_run) new_run = changed_run();
    s.changed.emplace_back(old_run, new_run);
    // Eight to eleven kept lines between two changes keep their contexts apart, so each change
    // stays a hunk of its own.
    s.kept.push_back(kept_run(8 + pick(4)));
  }
  // Sometimes the text ends without a line break.
  if (pick(2) && !s.kept.back().empty()) {
    // This run ends both texts, so taking off its last break alters them alike and adds no hunk.
    std::string& last = s.kept.back();
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  }
  return s;
}

TEST(DiffHunks, UndoingAnySubsetOfHunksGivesThatMixOfTheTwoTexts) {
  std::mt19937 rng(20270102);
  for (int round = 0; round < 300; ++round) {
    const Sample s = random_sample(rng, 1 + rng() % 6);
    const std::size_t n = s.changed.size();
    const std::string before = s.text(std::vector<int>(n, 0));
    const std::string after = s.text(std::vector<int>(n, 1));
    const LineDiff diff = diff_hunks(before, after);
    ASSERT_EQ(diff.hunks.size(), n) << "round " << round;
    const std::vector<bool> undone_rand = [&] {
      std::vector<bool> u(n);
      for (std::size_t i = 0; i < n; ++i) u[i] = rng() % 2;
      return u;
    }();
    for (const auto& undone : {std::vector<bool>(n, false), std::vector<bool>(n, true), undone_rand}) {
      std::vector<int> version(n);
      // Hunks and changes both run in text order, so hunk i is change i; undoing it brings back
      // the old run, version 0.
      for (std::size_t i = 0; i < n; ++i) version[i] = undone[i] ? 0 : 1;
      EXPECT_EQ(mix_hunks(before, after, diff.hunks, undone), s.text(version)) << "round " << round;
    }
  }
}

// Unrelated texts past the edit limit still give back exact bytes.
TEST(DiffHunks, KeepingAllOrUndoingAllGivesEitherTextExactly) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string before, after;
    // Index 4 is the literal's closing NUL, so the texts hold NUL bytes besides letters and
    // breaks, and CR LF pairs come up by chance.
    for (int i = 0, n = rng() % 40; i < n; ++i) before += "ab\r\n"[rng() % 5];
    for (int i = 0, n = rng() % 40; i < n; ++i) after += "ab\r\n"[rng() % 5];
    for (std::size_t limit : {std::size_t(1), std::size_t(2000)}) {
      const LineDiff diff = diff_hunks(before, after, 1, limit);
      // An empty list undoes nothing, the same as one that is false throughout.
      EXPECT_EQ(mix_hunks(before, after, diff.hunks, {}), after);
      EXPECT_EQ(mix_hunks(before, after, diff.hunks, std::vector<bool>(diff.hunks.size(), true)), before);
      EXPECT_EQ(diff.hunks.empty(), before == after);
    }
  }
}

struct HunkCase {
  const char* name;
  int first_change, second_change;  // 1-based lines of a 30-line file that change
  std::size_t hunks;
  std::size_t first_shown, first_end;  // of hunk 0, into the diff's lines
};

const HunkCase kHunkCases[] = {
    {"FarApartAreTwo", 5, 20, 2, 1, 9},
    {"ContextsTouchingAreOne", 5, 12, 1, 1, 17},
    {"ContextsOneLineApartAreTwo", 5, 13, 2, 1, 9},
    {"AtTheEdgesContextIsCut", 1, 30, 2, 0, 5},
};

class DiffHunksGrouping : public ::testing::TestWithParam<HunkCase> {};

TEST_P(DiffHunksGrouping, SharesAHunkOnlyWhenContextsTouch) {
  const HunkCase& c = GetParam();
  std::string before, after;
  for (int i = 1; i <= 30; ++i) {
    before += "l" + std::to_string(i) + "\n";
    after += (i == c.first_change || i == c.second_change ? "L" : "l") + std::to_string(i) + "\n";
  }
  const LineDiff diff = diff_hunks(before, after, 3);
  ASSERT_EQ(diff.hunks.size(), c.hunks);
  EXPECT_EQ(diff.hunks[0].lines_begin, c.first_shown);
  EXPECT_EQ(diff.hunks[0].lines_end, c.first_end);
  // The removed line stands ahead of its replacement, so the first changed entry has the old text,
  // "l5" and not "L5".
  EXPECT_EQ(diff.lines[diff.hunks[0].change_begin].text, "l" + std::to_string(c.first_change));
}

INSTANTIATE_TEST_SUITE_P(All, DiffHunksGrouping, ::testing::ValuesIn(kHunkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oak

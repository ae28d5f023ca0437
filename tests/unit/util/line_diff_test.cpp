/*
 * Checks line diffs by turning them into short strings, by rebuilding both texts from them, and by
 * printing them as a listing. The table cases go through render, so an expected diff reads as one
 * line. The larger generated text has no fixed expected diff and relies on the rebuilding alone,
 * with a low and a high edit limit.
 */
#include "util/line_diff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace oak {
namespace {

// " a|-b|+c": one entry per line, marked by its kind.
std::string render(const std::vector<DiffLine>& lines) {
  std::string out;
  for (const DiffLine& line : lines) {
    // Each entry adds its mark even when the line is empty, so out is empty only before the first
    // entry and the separators stay right.
    if (!out.empty()) out += '|';
    out += line.kind == DiffLine::Kind::same ? ' ' : line.kind == DiffLine::Kind::removed ? '-' : '+';
    out += line.text;
  }
  return out;
}

struct Case {
  const char* name;
  const char* before;
  const char* after;
  const char* expected;
};

// Entry texts come without their line break, yet the break takes part in the comparison. That is
// why "b" against "b\n" gives "-b|+b", two entries that look alike.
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

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(All, LineDiffTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Replaying the diff on `before` must give `after`, whatever the edit limit.
TEST(LineDiff, ReplayGivesTheNewTextEvenPastTheEditLimit) {
  std::string before, after;
  for (int i = 0; i < 300; ++i) {
    before += "line " + std::to_string(i % 7 == 0 ? i : i * 3) + "\n";
    after += "line " + std::to_string(i % 5 == 0 ? i : i * 3) + "\n";
  }
  // 3 is far below the edits needed, so the diff may not be the shortest but must still be
  // correct; 2000 is ample.
  for (std::size_t limit : {std::size_t(3), std::size_t(2000)}) {
    std::string rebuilt_after, rebuilt_before;
    std::size_t changes = 0;
    for (const DiffLine& line : diff_lines(before, after, limit)) {
      if (line.kind != DiffLine::Kind::removed) rebuilt_after += std::string(line.text) + "\n";
      if (line.kind != DiffLine::Kind::added) rebuilt_before += std::string(line.text) + "\n";
      changes += line.kind != DiffLine::Kind::same;
    }
    EXPECT_EQ(rebuilt_after, after) << limit;
    EXPECT_EQ(rebuilt_before, before) << limit;
    // Replacing each of the 85 lines costs 170 changes, so a shortest diff stays well under 300.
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

}  // namespace
}  // namespace oak

/*
 * Checks caret steps, cell widths and column positions on UTF-8 text, with positions given as byte
 * offsets. One table of characters serves two tests: joined into a single text whose boundaries
 * must be found again in both directions, and measured entry by entry for width. Line breaks and
 * tab stops have texts of their own.
 */
#include "util/text_nav.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak {
namespace {

struct Cluster {
  std::string bytes;
  int cells;
  const char* what;
};

// Each entry is one character as the user sees it.
const std::vector<Cluster>& clusters() {
  // The order matters, because the stepping test joins the entries. Two flags in a row show that
  // regional indicators pair up two by two, and the truncated sequence needs a byte after it that
  // cannot complete it.
  static const std::vector<Cluster> all = {
      {"a", 1, "ASCII"},
      {"e\xCC\x81", 1, "e + combining acute"},
      {"\xE4\xB8\xAD", 2, "CJK"},
      {"\xF0\x9F\x98\x80", 2, "emoji"},
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2, "ZWJ family"},
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2, "flag (two regional indicators)"},
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2, "second flag right after"},
      {"\xE2\x9A\xA0\xEF\xB8\x8F", 2, "text sign made emoji by VS16"},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2, "emoji with skin tone"},
      {"\xE0\xA4\x95\xE0\xA4\xBF", 1, "Devanagari ka + vowel sign i"},
      {"\xFF", 1, "invalid byte"},
      {"\xE2\x82", 1, "truncated sequence: one U+FFFD, as utf8_lossy shows it"},
      {"z", 1, "ASCII after the broken bytes"},
  };
  return all;
}

TEST(Clusters, StepForwardAndBackOverWholeCharacters) {
  std::string text;
  // Entry k spans bounds[k] to bounds[k + 1], so there is one bound more than there are
  // characters.
  std::vector<std::size_t> bounds{0};
  for (const auto& c : clusters()) {
    text += c.bytes;
    bounds.push_back(text.size());
  }
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    EXPECT_EQ(next_cluster(text, bounds[k]), bounds[k + 1]) << "forward from " << bounds[k];
    EXPECT_EQ(prev_cluster(text, bounds[k + 1]), bounds[k]) << "back from " << bounds[k + 1];
  }
  // A caret put anywhere inside a character lands on its start.
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i) EXPECT_EQ(snap_to_cluster(text, i), bounds[k]);
  }
}

TEST(Clusters, CrLfIsOneStepAndLineFeedsNeverJoin) {
  const std::string text = "a\r\n\xCC\x81\n";  // a combining mark at a line start stands alone
  // Byte offsets: a 0, CR 1, LF 2, the mark 3 and 4, LF 5, end 6.
  EXPECT_EQ(next_cluster(text, 1), 3u);
  EXPECT_EQ(prev_cluster(text, 3), 1u);
  EXPECT_EQ(snap_to_cluster(text, 2), 1u);
  EXPECT_EQ(next_cluster(text, 3), 5u);
  EXPECT_EQ(next_cluster(text, 5), 6u);
  const std::string joined = "x\xE2\x80\x8D\ny";  // ZWJ before a line feed does not swallow it
  // The joiner takes bytes 1 to 3 and stays with the x; the step stops in front of the line feed
  // at 4.
  EXPECT_EQ(next_cluster(joined, 0), 4u);
}

TEST(Clusters, WidthsInCells) {
  for (const auto& c : clusters()) EXPECT_EQ(cluster_cells(c.bytes), c.cells) << c.what;
}

TEST(Columns, CountCellsWithTabStopsAndMapBackToTheNearestBoundary) {
  const std::string line = "a\t\xE4\xB8\xAD" "b";  // a, tab to 4, CJK 4..6, b 6..7
  EXPECT_EQ(column_of(line, 0), 0);
  EXPECT_EQ(column_of(line, 1), 1);
  EXPECT_EQ(column_of(line, 2), 4);
  EXPECT_EQ(column_of(line, 3), 4);  // inside the CJK character: its start
  EXPECT_EQ(column_of(line, 5), 6);
  EXPECT_EQ(column_of(line, 6), 7);
  const struct {
    int column;
    std::size_t offset;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 5}, {6, 5}, {7, 6}, {99, 6}};
  // The tab spans columns 1 to 4, so column 2 goes back to its start, offset 1, and column 3 on to
  // its end, offset 2. Column 5 is halfway through the CJK character and goes to the end, offset
  // 5. A column past the line gives the line's end.
  for (const auto& c : cases) EXPECT_EQ(offset_at_column(line, c.column), c.offset) << c.column;
}

}  // namespace
}  // namespace oak

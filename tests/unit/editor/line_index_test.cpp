/*
 * Checks the index of line starts that turns byte offsets into lines and columns and back. Small
 * texts with known answers settle the line break rules first. Then random edits are applied to one
 * long-lived index, whose starts must equal those of an index built anew from the edited text.
 */
#include "editor/line_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace oak::editor {
namespace {

std::vector<std::size_t> starts_of(const LineIndex& index) {
  std::vector<std::size_t> out;
  for (std::size_t l = 0; l < index.line_count(); ++l) out.push_back(index.line_start(l));
  return out;
}

TEST(LineIndex, MapsOffsetsToLinesAndExcludesTheLineEnd) {
  const std::string text = "ab\r\ncd\n\nef";
  const LineIndex index(text);
  ASSERT_EQ(index.line_count(), 4u);
  EXPECT_EQ(index.line_text(text, 0), "ab");
  EXPECT_EQ(index.line_text(text, 1), "cd");
  EXPECT_EQ(index.line_text(text, 2), "");
  EXPECT_EQ(index.line_text(text, 3), "ef");
  EXPECT_EQ(index.to_line_col(3), (LineCol{0, 3}));  // on the LF of a CRLF: still line 0
  EXPECT_EQ(index.to_line_col(4), (LineCol{1, 0}));
  EXPECT_EQ(index.to_line_col(text.size()), (LineCol{3, 2}));
  EXPECT_EQ(index.to_offset({3, 1}), text.size() - 1);
  EXPECT_EQ(LineIndex(std::string("x\n")).line_count(), 2u);  // the caret can stand after the last LF
}

// A CR alone breaks a line, as the answers of some model servers carry it.
TEST(LineIndex, ACarriageReturnAloneEndsALine) {
  // The two CRs in a row are two breaks with an empty line between them, while CR LF is one.
  const std::string text = "a\rb\r\nc\r\rd";
  const LineIndex index(text);
  ASSERT_EQ(index.line_count(), 5u);
  const char* expected[] = {"a", "b", "c", "", "d"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(index.line_text(text, i), expected[i]) << i;
}

TEST(LineIndex, IncrementalEditsMatchARebuild) {
  std::mt19937 rng(7);
  std::string text = "fn main() {\n    let x = 1;\r\n}\n";
  LineIndex index(text);
  // Pieces with a bare CR or LF can join a neighbour into a CRLF pair, and any piece put between
  // CR and LF splits one, so breaks just outside the edited range change too.
  const char* pieces[] = {"", "\n", "a", "\r\n", "x\ny\nz", "\n\n", "long line", "\r", "p\rq", "\r\r"};
  for (int round = 0; round < 2000; ++round) {
    const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    const std::size_t len =
        std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(6, text.size() - pos))(rng);
    const std::string inserted = pieces[rng() % std::size(pieces)];
    const std::string before = text;
    text.replace(pos, len, inserted);
    // Takes the text as it is after the edit, but the length removed from the old one, so the
    // replace has to come first.
    index.apply_edit(text, pos, len, inserted.size());
    ASSERT_EQ(starts_of(index), starts_of(LineIndex(text)))
        << "round " << round << ": [" << pos << ", +" << len << ") of \"" << before << "\" became \"" << text << "\"";
  }
}

}  // namespace
}  // namespace oak::editor

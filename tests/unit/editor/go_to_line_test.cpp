#include "editor/go_to_line.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace oak::editor {
namespace {

TEST(ParseLineTarget, TakesALineAndAnOptionalColumn) {
  // Too many digits saturate to the largest value instead of wrapping round to a small line
  // number.
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  const struct {
    const char* input;
    LineTarget target;
  } valid[] = {
      {"42", {42, 1}},
      {"42:7", {42, 7}},
      {" 3 : 9 ", {3, 9}},
      {"0", {0, 1}},
      {"99999999999999999999999", {kHuge, 1}},
  };
  for (const auto& c : valid) {
    SCOPED_TRACE(c.input);
    const Result<LineTarget> parsed = parse_line_target(c.input);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.target);
  }
  // A colon promises a column, so "42:" is refused, and signs are refused even in "+3".
  for (const char* input : {"", " ", "abc", "4x", "-3", "+3", "42:", ":7", "4:7:1", "4,7", "4:-1", "4.5"}) {
    SCOPED_TRACE(input);
    const Result<LineTarget> parsed = parse_line_target(input);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(parsed.error().message.empty());
  }
}

TEST(OffsetOfLineTarget, CountsCharactersAndClampsToTheText) {
  // Line 2 holds a two-byte and a three-byte character; CR LF line ends.
  const std::string text = "fn a() {}\r\n\tl\xC3\xA9t \xE4\xB8\xAD = 1;\r\n}";
  const LineIndex lines(text);
  const struct {
    const char* what;
    LineTarget target;
    std::size_t offset;
  } cases[] = {
      {"first line", {1, 1}, 0},
      {"a column", {1, 4}, 3},
      {"past the line end: before its CR", {1, 80}, 9},
      {"a tab is one character", {2, 2}, 12},
      {"after a two-byte character", {2, 4}, 15},
      {"before a three-byte character", {2, 6}, 17},
      {"after it", {2, 7}, 20},
      {"line 0 and column 0 count as 1", {0, 0}, 0},
      {"past the last line", {1000, 1}, 27},
      {"largest numbers", {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()}, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(offset_of(lines, text, c.target), c.offset);
  }
}

}  // namespace
}  // namespace oak::editor

#include "editor/line_numbers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace oak::editor {
namespace {

TEST(CountLines, FollowsTheLineBreakRule) {
  const struct {
    std::string text;
    std::size_t lines;
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {"a", 1},
      {"a\nb\n", 2},
      {"a\nb", 2},
      {"a\r\nb\r\n", 2},   // CR belongs to the line end
      {"a\r\nb", 2},
      {"\n\n\n", 3},
      {"a\rb", 2},          // a CR alone ends a line too
      {"a\r", 1},
      {"\r\r\n", 2},
      {"a\n\nb", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(count_lines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(CountLines, LongTextsCountEveryLineBreakWhereverItFalls) {
  // Bytes next to '\n' in value, which a word-at-a-time count could confuse.
  const char alphabet[] = {'\n', '\r', 'a', '\x0B', '\x09', '\x8A', '\xFF', '\x0A'};
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    // Some long enough to run the wide counters past their overflow point.
    std::string text(round % 50 == 0 ? 9000 + rng() % 100 : rng() % 100, ' ');
    for (char& c : text) c = alphabet[rng() % sizeof alphabet];
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      breaks += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    const bool ends_broken = text.empty() || text.back() == '\n' || text.back() == '\r';
    const std::size_t want = ends_broken ? breaks : breaks + 1;
    ASSERT_EQ(count_lines(text), want) << round;
  }
}

TEST(LineNumberLabel, RightAlignsInThreeCharactersAndNeverTruncates) {
  const struct {
    std::size_t number;
    std::string label;
  } cases[] = {{1, "  1"}, {7, "  7"}, {42, " 42"}, {123, "123"}, {999, "999"},
               {1000, "1000"}, {123456, "123456"}};
  for (const auto& c : cases) EXPECT_EQ(line_number_label(c.number), c.label);
}

}  // namespace
}  // namespace oak::editor

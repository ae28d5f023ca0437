// The output view's lines, kept up to date by appends, against a scan of the
// whole text.
#include "util/log_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak {
namespace {

// Where lines start in `text`, found by turning each lone CR into a LF and
// breaking after every LF.
std::vector<std::size_t> whole_text_starts(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) text[i] = '\n';
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

const char* const kTexts[] = {
    "",
    "one line",
    "a\nb\n",
    "a\r\nb\r\n",
    "fn main() {\r    loop {}\r}",
    "one\rtwo\r\nthree\n\nfour\r",
    "\r\r\n\n\r",
    "caf\xC3\xA9 \xF0\x9F\x98\x80\rx",
};

TEST(LogLines, AppendsSplitAnywhereGiveTheLinesOfTheWholeText) {
  for (const std::string text : kTexts) {
    const auto expected = whole_text_starts(text);
    // Every way of cutting the text in three pieces, empty pieces included.
    for (std::size_t a = 0; a <= text.size(); ++a)
      for (std::size_t b = a; b <= text.size(); ++b) {
        LogLines lines;
        lines.assign(text.substr(0, a));
        lines.append(text.substr(a, b - a));
        lines.append(text.substr(b));
        ASSERT_EQ(lines.text(), text);
        ASSERT_EQ(lines.starts(), expected) << "\"" << text << "\" cut at " << a << " and " << b;
      }
  }
}

TEST(LogLines, LinesLeaveOutTheirBreaksAndCopiesShowLoneCarriageReturnsAsLineFeeds) {
  LogLines lines;
  lines.assign("one\rtwo\r\nthree\n");
  lines.append("four\r");
  ASSERT_EQ(lines.line_count(), 5u);
  const std::vector<std::string> expected{"one", "two", "three", "four", ""};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines.line(i), expected[i]) << i;
  EXPECT_EQ(lines.copy(0, lines.text().size()), "one\ntwo\r\nthree\nfour\n");
  EXPECT_EQ(lines.copy(2, 12), "e\ntwo\r\nthr");

  lines.assign("new");
  EXPECT_EQ(lines.line_count(), 1u);
  EXPECT_EQ(lines.line(0), "new");
}

}  // namespace
}  // namespace oak

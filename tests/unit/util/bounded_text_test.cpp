#include "util/bounded_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/text.hpp"

namespace oak {
namespace {

// Whatever the pieces, the text stays within its bound, begins as the input
// began, ends as it ended, loses only what the marker counts, and never
// splits a character.
TEST(BoundedText, KeepsTheStartAndTheLatestWithinTheBound) {
  struct Case {
    const char* name;
    std::size_t max;
    std::string unit;  // repeated to make the input
    std::size_t piece;
  };
  const Case cases[] = {
      {"lines in small pieces", 4096, "line of output\n", 7},
      {"lines in large pieces", 4096, "line of output\n", 10000},
      {"one piece larger than the bound", 4096, "x", 1 << 20},
      {"no line breaks, wide characters", 1000, "größe€😀", 13},
      {"small bound", 256, "ab\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input;
    while (input.size() < 50 * c.max) input += c.unit;
    BoundedText text(c.max);
    for (std::size_t at = 0; at < input.size(); at += c.piece) {
      text.append(std::string_view(input).substr(at, c.piece));
      ASSERT_LE(text.text().size(), c.max);
    }
    const std::string& kept = text.text();
    EXPECT_TRUE(is_valid_utf8(kept));  // pieces split characters; the cuts do not
    const std::size_t marker = kept.find(" bytes dropped …\n");
    ASSERT_NE(marker, std::string::npos) << kept;
    const std::size_t marker_start = kept.rfind("… ", marker);
    const std::size_t tail_start = marker + std::string_view(" bytes dropped …\n").size();
    const std::string head = kept.substr(0, marker_start);
    const std::string tail = kept.substr(tail_start);
    EXPECT_EQ(std::to_string(text.dropped()), kept.substr(marker_start + 4, marker - marker_start - 4));
    std::string head_bytes = head;
    if (!head_bytes.empty() && head_bytes.back() == '\n' && input[head_bytes.size() - 1] != '\n')
      head_bytes.pop_back();  // the marker's own line break
    EXPECT_EQ(input.substr(0, head_bytes.size()), head_bytes);
    EXPECT_TRUE(input.ends_with(tail));
    EXPECT_EQ(head_bytes.size() + text.dropped() + tail.size(), input.size());
    EXPECT_GE(head_bytes.size(), c.max / 4);
    EXPECT_GE(tail.size(), c.max / 8);
  }
}

TEST(BoundedText, AnInputWithinTheBoundIsKeptWhole) {
  BoundedText text(10);
  text.append("12345");
  text.append("67890");
  EXPECT_EQ(text.text(), "1234567890");
  EXPECT_EQ(text.dropped(), 0u);
}

// Cuts prefer line breaks, so both kept parts hold whole lines.
TEST(BoundedText, CutsFallAtLineBreaks) {
  BoundedText text(4096);
  for (int i = 0; i < 2000; ++i) text.append("line " + std::to_string(i) + "\n");
  const std::string& kept = text.text();
  const std::size_t marker = kept.find("… ");
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(kept[marker - 1], '\n');
  EXPECT_EQ(kept.substr(kept.find("dropped …\n") + std::string_view("dropped …\n").size(), 5), "line ");
  EXPECT_TRUE(kept.ends_with("line 1999\n"));
}

}  // namespace
}  // namespace oak

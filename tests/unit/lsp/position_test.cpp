#include "lsp/position.hpp"

#include <gtest/gtest.h>

namespace oak::lsp {
namespace {

// "a€😀b": € is 3 bytes and one UTF-16 unit, 😀 4 bytes and two units.
const std::string kText = "x\na\xE2\x82\xAC\xF0\x9F\x98\x80" "b\n";

TEST(Position, ConvertsBothWaysInEachEncoding) {
  const editor::LineIndex lines(kText);
  struct Case {
    std::size_t offset;
    Position utf8;
    Position utf16;
  };
  const Case cases[] = {
      {0, {0, 0}, {0, 0}},   {2, {1, 0}, {1, 0}},   {3, {1, 1}, {1, 1}},
      {6, {1, 4}, {1, 2}},   {10, {1, 8}, {1, 4}},  {11, {1, 9}, {1, 5}},
      {12, {2, 0}, {2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_position(kText, lines, c.offset, Encoding::utf8), c.utf8) << c.offset;
    EXPECT_EQ(to_position(kText, lines, c.offset, Encoding::utf16), c.utf16) << c.offset;
    EXPECT_EQ(to_offset(kText, lines, c.utf8, Encoding::utf8), c.offset) << c.offset;
    EXPECT_EQ(to_offset(kText, lines, c.utf16, Encoding::utf16), c.offset) << c.offset;
  }
}

TEST(Position, ClampsWhatLiesBeyondAndInsideCharacters) {
  const editor::LineIndex lines(kText);
  // Between the halves of 😀 and inside € (by bytes): the character's start.
  EXPECT_EQ(to_offset(kText, lines, {1, 3}, Encoding::utf16), 6u);
  EXPECT_EQ(to_offset(kText, lines, {1, 2}, Encoding::utf8), 3u);
  EXPECT_EQ(to_position(kText, lines, 4, Encoding::utf16), (Position{1, 1}));
  // Past the line's end: its end; past the last line: the text's end.
  EXPECT_EQ(to_offset(kText, lines, {0, 99}, Encoding::utf16), 1u);
  EXPECT_EQ(to_offset(kText, lines, {7, 0}, Encoding::utf8), kText.size());
}

TEST(Uri, EscapesAndReadsBackFilePaths) {
  const std::filesystem::path path = "/tmp/a b/ü#1.c";
  const std::string uri = path_to_uri(path);
  EXPECT_EQ(uri, "file:///tmp/a%20b/%C3%BC%231.c");
  EXPECT_EQ(uri_to_path(uri), path);
  EXPECT_EQ(uri_to_path("file:///x/%7e.rs"), std::filesystem::path("/x/~.rs"));
  EXPECT_EQ(uri_to_path("file://localhost/x.c"), std::filesystem::path("/x.c"));
  EXPECT_FALSE(uri_to_path("untitled:1"));
  EXPECT_FALSE(uri_to_path("file://host"));
}

}  // namespace
}  // namespace oak::lsp

/*
 * Checks how a server's text edits become byte edits and are then applied. to_byte_edits() turns
 * line and character positions into offsets of the original text, puts them in text order and
 * refuses a set that overlaps or runs backwards; apply_byte_edits() and map_offset() work on such
 * edits, the latter telling where a place in the old text ends up. The last test sends edits
 * through an EditorModel and its undo history.
 */
#include "lsp/text_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_model.hpp"

namespace oak::lsp {
namespace {

using Enc = Encoding;

// a é (2 bytes) € (3 bytes) 😀 (4 bytes, two UTF-16 units) b
const std::string kLine = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";

struct EditCase {
  const char* name;
  std::string text;
  std::vector<TextEdit> edits;
  std::string expected;  // empty: refused
};

class EditCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditCases, AppliesInTextOrder) {
  const EditCase& c = GetParam();
  auto edits = to_byte_edits(c.text, c.edits, Enc::utf16);
  if (c.expected.empty()) {
    EXPECT_FALSE(edits.ok()) << c.name;
    return;
  }
  ASSERT_TRUE(edits.ok()) << c.name << ": " << edits.error().message;
  EXPECT_EQ(apply_byte_edits(c.text, *edits), c.expected) << c.name;
}

// Positions are UTF-16 units. In kLine the a, é and € take one unit each and the emoji two, so b
// is the range 5 to 6. A character past the line's end falls back to before its line break: in
// "ab\r\ncd" {0, 9} means offset 2, so both break characters go.
INSTANTIATE_TEST_SUITE_P(
    Table, EditCases,
    ::testing::Values(
        EditCase{"unsorted", "one two three", {{{{0, 8}, {0, 13}}, "3"}, {{{0, 0}, {0, 3}}, "1"}, {{{0, 4}, {0, 7}}, "2"}},
                 "1 2 3"},
        EditCase{"inserts at one place keep their order", "x", {{{{0, 0}, {0, 0}}, "a"}, {{{0, 0}, {0, 0}}, "b"}},
                 "abx"},
        EditCase{"across lines", "ab\ncd\nef", {{{{0, 1}, {2, 1}}, "-"}}, "a-f"},
        EditCase{"after an emoji in UTF-16", kLine, {{{{0, 5}, {0, 6}}, "B"}},
                 "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "B"},
        EditCase{"past the line end in UTF-16", "ab\r\ncd", {{{{0, 9}, {1, 1}}, "-"}}, "ab-d"},
        EditCase{"past the last line", "ab\n", {{{{7, 0}, {9, 0}}, "end"}}, "ab\nend"},
        EditCase{"touching ranges", "abcd", {{{{0, 2}, {0, 4}}, "Y"}, {{{0, 0}, {0, 2}}, "X"}}, "XY"},
        EditCase{"overlap", "abcd", {{{{0, 0}, {0, 3}}, "X"}, {{{0, 2}, {0, 4}}, "Y"}}, ""},
        EditCase{"backwards range", "abcd", {{{{0, 3}, {0, 1}}, "X"}}, ""}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores. The cast keeps a negative char
      // out of isalnum, which is undefined for it.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(TextEdits, PlacesMoveWithTheEdits) {
  // "ab[cd]ef|gh": cd becomes XYZ, ++ goes in before g.
  const std::vector<ByteEdit> edits{{2, 4, "XYZ"}, {6, 6, "++"}};
  EXPECT_EQ(apply_byte_edits("abcdefgh", edits), "abXYZef++gh");
  // Turning cd into XYZ adds one byte and ++ adds two: offset 5 becomes 6, and 8 becomes 8 + 1 + 2
  // = 11.
  EXPECT_EQ(map_offset(0, edits), 0u);
  EXPECT_EQ(map_offset(2, edits), 2u);  // at the start of a replaced range
  EXPECT_EQ(map_offset(3, edits), 5u);  // inside: the end of its replacement
  EXPECT_EQ(map_offset(4, edits), 5u);
  EXPECT_EQ(map_offset(5, edits), 6u);
  EXPECT_EQ(map_offset(6, edits), 9u);  // an insert at the place pushes it along
  EXPECT_EQ(map_offset(8, edits), 11u);
}

TEST(TextEdits, ManyEditsAreOneUndoStepInTheEditor) {
  std::string text = "int helper(void);\nint main(void) { return helper(); }\n";
  editor::EditorModel model;
  // The model edits the bound string itself, so text shows each change.
  model.bind(text);
  model.set_caret(text.find("return"), false);
  model.type_text("/* x */ ");
  const std::string before = text;
  // The second line starts at "int main", so this is the column in UTF-8 bytes.
  const std::size_t call = text.find("helper()") - text.find("int main");
  auto edits = to_byte_edits(
      text,
      {{{{1, static_cast<std::uint32_t>(call)}, {1, static_cast<std::uint32_t>(call + 6)}}, "aid"},
       {{{0, 4}, {0, 10}}, "aid"}},
      Enc::utf8);
  ASSERT_TRUE(edits.ok());
  const std::size_t caret = model.caret();
  apply_to_model(model, *edits);
  const std::string after = "int aid(void);\nint main(void) { /* x */ return aid(); }\n";
  EXPECT_EQ(text, after);
  // The caret stays before "return", three bytes nearer the start.
  EXPECT_EQ(model.caret(), caret - 3);
  EXPECT_EQ(text.substr(model.caret(), 6), "return");
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(text, before);
  EXPECT_EQ(model.caret(), caret);
  ASSERT_TRUE(model.undo());  // the typing is its own step
  EXPECT_EQ(text.find("/* x */"), std::string::npos);
  ASSERT_TRUE(model.redo());
  ASSERT_TRUE(model.redo());
  EXPECT_EQ(text, after);
}

}  // namespace
}  // namespace oak::lsp

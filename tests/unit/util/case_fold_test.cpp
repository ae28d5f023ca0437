/*
 * Checks fold_case one code point at a time, with letters that change and neighbours that must
 * stay as they are.
 */
#include "util/case_fold.hpp"

#include <gtest/gtest.h>

namespace oak {
namespace {

TEST(FoldCase, FoldsCapitalsOfTheCoveredScriptsToOneSmallLetter) {
  // The cases sit where a simple rule breaks. Most Latin-1 capitals fold by adding 0x20, as 0xC4
  // becomes 0xE4, but 0xD7 lies among them and must not become 0xF7. In paired ranges the capital
  // is even in some, such as 0x100, and odd in others, such as 0x139.
  const struct {
    char32_t from, to;
    const char* what;
  } cases[] = {
      {U'A', U'a', "ASCII"},
      {U'z', U'z', "small letters stay"},
      {U'[', U'[', "punctuation stays"},
      {0xC4, 0xE4, "Ä"},
      {0xD7, 0xD7, "multiplication sign between Latin-1 capitals"},
      {0xB5, 0x3BC, "micro sign folds to Greek mu"},
      {0x100, 0x101, "Ā, even pair"},
      {0x139, 0x13A, "Ĺ, odd pair"},
      {0x178, 0xFF, "Ÿ"},
      {0x17F, U's', "long s"},
      {0x130, 0x130, "İ has no simple folding"},
      {0x131, 0x131, "dotless ı stays"},
      {0x18E, 0x1DD, "Ǝ"},
      {0x1C4, 0x1C6, "Ǆ"},
      {0x1C5, 0x1C6, "title case ǅ"},
      {0x1E9E, 0xDF, "capital sharp s"},
      {0x1EF2, 0x1EF3, "Ỳ"},
      {0x3A3, 0x3C3, "Σ"},
      {0x3C2, 0x3C3, "final ς"},
      {0x386, 0x3AC, "Ά"},
      {0x38F, 0x3CE, "Ώ"},
      {0x3F4, 0x3B8, "ϴ"},
      {0x3FD, 0x37B, "Ͻ"},
      {0x401, 0x451, "Ё"},
      {0x42F, 0x44F, "Я"},
      {0x460, 0x461, "Ѡ"},
      {0x4C0, 0x4CF, "palochka"},
      {0x4C1, 0x4C2, "Ӂ"},
      {0x212A, U'k', "Kelvin sign"},
      {0x2126, 0x3C9, "Ohm sign"},
      {0xFF21, 0xFF41, "fullwidth A"},
      {0x531, 0x531, "Armenian is not covered"},
      {0x4E2D, 0x4E2D, "CJK has no case"},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_case(c.from), c.to) << c.what;
}

}  // namespace
}  // namespace oak

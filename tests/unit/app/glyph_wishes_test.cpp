#include "fonts/glyph_wishes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace oak {
namespace {

// A font that has Latin-1 and Greek, nothing else.
bool latin_and_greek(char32_t c) { return c < 0x100 || (c >= 0x370 && c < 0x400); }

TEST(GlyphWishes, WishesForWhatTheFontLacksAndNothingElse) {
  const struct {
    const char* text;
    std::set<char32_t> wished;
  } cases[] = {
      {"plain ASCII", {}},
      {"é λ Ω", {}},
      {"中 and 🚦", {0x4E2D, 0x1F6A6}},
      {"\xC2\x85 C1 control", {}},             // U+0085 draws nothing
      {"bad \xFF\xFE bytes \xE4\xB8", {}},     // U+FFFD stands for them
      {"ж ж ж", {0x436}},                      // once, however often it appears
  };
  for (const auto& c : cases) {
    GlyphWishes wishes;
    wishes.note(c.text, latin_and_greek);
    EXPECT_EQ(wishes.all(), c.wished) << c.text;
    EXPECT_EQ(wishes.take_fresh(), !c.wished.empty()) << c.text;
  }
}

TEST(GlyphWishes, ACharacterNoFontHasIsWishedForOnlyOnce) {
  GlyphWishes wishes;
  const auto no_font_has_it = [](char32_t) { return false; };
  wishes.note("\U0010FFFD", no_font_has_it);
  EXPECT_TRUE(wishes.take_fresh());
  // The rebuilt fonts still lack it: drawing it again must not ask again,
  // or every frame would rebuild the fonts.
  wishes.note("\U0010FFFD", no_font_has_it);
  EXPECT_FALSE(wishes.take_fresh());
  EXPECT_EQ(wishes.all().size(), 1u);
}

TEST(GlyphWishes, StopsWishingAtTheCap) {
  GlyphWishes wishes;
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + GlyphWishes::kMaxWishes + 10; ++c) {
    many += static_cast<char>(0xE0 | (c >> 12));
    many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    many += static_cast<char>(0x80 | (c & 0x3F));
  }
  wishes.note(many, [](char32_t) { return false; });
  EXPECT_EQ(wishes.all().size(), GlyphWishes::kMaxWishes);
  EXPECT_TRUE(wishes.take_fresh());
  wishes.note("\U0001F6A6", [](char32_t) { return false; });
  EXPECT_FALSE(wishes.take_fresh());
}

}  // namespace
}  // namespace oak

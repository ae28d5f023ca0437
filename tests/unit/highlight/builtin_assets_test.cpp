/*
 * Checks that the built-in grammars and the theme load, and that lookups by an unknown name come
 * back null.
 */
#include <gtest/gtest.h>

#include "highlight/grammar.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace oak::hl {
namespace {

TEST(BuiltinAssets, RustGrammarIsFoundByItsExtension) {
  auto set = SyntaxSet::load_builtin();
  ASSERT_NE(set, nullptr);
  const Grammar* rust = set->find_by_extension("rs");
  ASSERT_NE(rust, nullptr);
  EXPECT_EQ(rust->scope_name(), "source.rust");
  // An unknown extension does not fall back to the plain text grammar, so a caller has to test for
  // null and choose plain_text() itself.
  EXPECT_EQ(set->find_by_extension("zz"), nullptr);
  EXPECT_EQ(set->plain_text().scope_name(), "text.plain");
}

TEST(BuiltinAssets, OceanDarkThemeHasThePaletteBaseColours) {
  auto theme = Theme::load_builtin("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->default_foreground(), (Rgba{0xc0, 0xc5, 0xce, 0xff}));
  EXPECT_EQ(theme->background(), (Rgba{0x2b, 0x30, 0x3b, 0xff}));
  EXPECT_EQ(Theme::load_builtin("no-such-theme"), nullptr);
}

}  // namespace
}  // namespace oak::hl

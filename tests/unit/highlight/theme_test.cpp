#include "highlight/theme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::hl {
namespace {

// Each rule's colour is its index in the blue channel, so a result names the rule.
constexpr const char* kRules = R"json({
  "name": "table",
  "settings": [
    {"settings": {"foreground": "#010203", "background": "#040506"}},
    {"scope": "string", "settings": {"foreground": "#000001"}},
    {"scope": "string.quoted", "settings": {"foreground": "#000002"}},
    {"scope": "constant", "settings": {"foreground": "#000003"}},
    {"scope": "entity.name", "settings": {"foreground": "#000004"}},
    {"scope": "meta.function entity.name", "settings": {"foreground": "#000005"}},
    {"scope": "entity.name.function", "settings": {"foreground": "#000006"}},
    {"scope": "comment, keyword.control", "settings": {"foreground": "#000007"}},
    {"scope": "keyword", "settings": {"foreground": "#000008"}},
    {"scope": "keyword", "settings": {"foreground": "#000009"}},
    {"scope": "meta.a meta.b", "settings": {"foreground": "#00000a"}},
    {"scope": ["markup.bold", "markup.italic"], "settings": {"foreground": "#00000b", "fontStyle": "bold"}},
    {"scope": "storage", "settings": {"fontStyle": "italic"}}
  ]})json";

struct Row {
  std::vector<std::string_view> scopes;
  int rule;  // 0: the default foreground
};

TEST(ThemeSelectors, MostSpecificMatchWins) {
  auto theme = Theme::parse(kRules);
  ASSERT_TRUE(theme.ok()) << theme.error().message;
  const Row rows[] = {
      {{"source.x", "string.quoted.double.x"}, 2},                 // longer prefix beats shorter
      {{"source.x", "string.unquoted"}, 1},                        // prefix on a dot boundary
      {{"source.x", "stringy"}, 0},                                // not a dot boundary
      {{"source.x", "string.quoted", "constant.character"}, 3},    // deeper match beats longer one
      {{"source.x", "entity.name.type"}, 4},                       //
      {{"source.x", "meta.function", "entity.name.type"}, 5},      // descendant beats a lone atom
      {{"source.x", "meta.function", "entity.name.function"}, 6},  // longer last atom beats descendant
      {{"source.x", "entity.name.function"}, 6},                   //
      {{"source.x", "comment.line"}, 7},                           // comma-separated alternatives
      {{"source.x", "keyword.control.if"}, 7},                     // ..each matched on its own
      {{"source.x", "keyword.other"}, 9},                          // equal selectors: the later rule
      {{"source.x", "meta.a", "x", "meta.b"}, 10},                 // ancestors need not be adjacent
      {{"source.x", "meta.b", "meta.a"}, 0},                       // ..but must come in order
      {{"source.x", "markup.italic"}, 11},                         // a list of selectors
      {{"source.x", "storage.type"}, 0},                           // rule without a foreground
      {{"source.x"}, 0},
      {{}, 0},
  };
  const Rgba fallback{1, 2, 3, 255};
  for (const Row& row : rows) {
    Rgba expected = row.rule == 0 ? fallback : Rgba{0, 0, static_cast<std::uint8_t>(row.rule), 255};
    Rgba got = theme.value()->foreground_for(row.scopes);
    std::string path;
    for (auto s : row.scopes) path += std::string(s) + " ";
    EXPECT_EQ(got, expected) << path << "-> got rule " << int(got.b);
  }
  EXPECT_EQ(theme.value()->background(), (Rgba{4, 5, 6, 255}));
  EXPECT_EQ(theme.value()->name(), "table");
}

// The colour of a path built scope by scope, as the highlighter does.
Rgba stepwise(const Theme& theme, const std::vector<std::string_view>& scopes) {
  Rgba colour = theme.default_foreground();
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    std::vector<std::string_view> outer(scopes.begin(), scopes.begin() + static_cast<std::ptrdiff_t>(i));
    colour = theme.innermost_foreground(scopes[i], [&] { return outer; }).value_or(colour);
  }
  return colour;
}

TEST(ThemeSelectors, ScopeByScopeEqualsTheWholePath) {
  auto theme = Theme::parse(kRules);
  ASSERT_TRUE(theme.ok());
  const std::string_view pool[] = {"source.x", "string.quoted", "constant.character", "meta.function",
                                   "entity.name.function", "entity.name.type", "keyword.control", "meta.a",
                                   "meta.b", "comment.line", "markup.bold", "x"};
  // Every path of up to four scopes from the pool.
  std::vector<std::vector<std::string_view>> paths{{}};
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::vector<std::string_view>> longer;
    for (const auto& p : paths) {
      if (static_cast<int>(p.size()) != depth) continue;
      for (auto s : pool) {
        longer.push_back(p);
        longer.back().push_back(s);
      }
    }
    paths.insert(paths.end(), longer.begin(), longer.end());
  }
  for (const auto& p : paths) {
    std::string joined;
    for (auto s : p) joined += std::string(s) + " ";
    ASSERT_EQ(stepwise(*theme.value(), p), theme.value()->foreground_for(p)) << joined;
  }
}

TEST(ThemeSelectors, MalformedThemesAreErrors) {
  EXPECT_FALSE(Theme::parse("{").ok());
  EXPECT_FALSE(Theme::parse(R"({"name": "x"})").ok());
  // Bad colours are skipped rather than read as black.
  auto theme = Theme::parse(R"json({"settings": [{"settings": {"foreground": "#102030"}},
      {"scope": "a", "settings": {"foreground": "red"}}, {"scope": "b", "settings": {"foreground": "#12345"}}]})json");
  ASSERT_TRUE(theme.ok());
  EXPECT_EQ(theme.value()->foreground_for({"a"}), (Rgba{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(theme.value()->foreground_for({"b"}), (Rgba{0x10, 0x20, 0x30, 255}));
}

TEST(ThemeSelectors, OceanDarkGivesTheBase16Roles) {
  auto theme = Theme::load_builtin("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  struct Role {
    std::vector<std::string_view> scopes;
    Rgba colour;
  };
  const Rgba base03{0x65, 0x73, 0x7e, 255}, base05{0xc0, 0xc5, 0xce, 255}, base08{0xbf, 0x61, 0x6a, 255},
      base09{0xd0, 0x87, 0x70, 255}, base0A{0xeb, 0xcb, 0x8b, 255}, base0B{0xa3, 0xbe, 0x8c, 255},
      base0C{0x96, 0xb5, 0xb4, 255}, base0D{0x8f, 0xa1, 0xb3, 255}, base0E{0xb4, 0x8e, 0xad, 255},
      base0F{0xab, 0x79, 0x67, 255};
  const Role roles[] = {
      {{"source.rust", "comment.line.double-slash.rust"}, base03},
      {{"source.rust", "comment.block.rust", "punctuation.definition.comment.rust"}, base03},
      {{"source.rust", "string.quoted.double.rust"}, base0B},
      {{"source.rust", "string.quoted.double.rust", "punctuation.definition.string.begin.rust"}, base0B},
      {{"source.rust", "string.quoted.double.rust", "constant.character.escape.rust"}, base0C},
      {{"source.rust", "constant.numeric.integer.decimal.rust"}, base09},
      {{"source.rust", "constant.numeric.integer.rust", "entity.name.type.numeric.rust"}, base0A},
      {{"source.rust", "constant.other.caps.rust"}, base09},
      {{"source.rust", "keyword.control.rust"}, base0E},
      {{"source.rust", "storage.type.fn.rust"}, base0E},
      {{"source.rust", "storage.modifier.lifetime.rust"}, base0E},
      {{"source.rust", "keyword.operator.arrow.rust"}, base05},
      {{"source.rust", "entity.name.function.rust"}, base0D},
      {{"source.rust", "entity.name.type.struct.rust"}, base0A},
      {{"source.rust", "entity.name.type.primitive.rust"}, base0A},
      {{"source.rust", "variable.language.self.rust"}, base08},
      {{"source.rust", "entity.name.namespace.rust"}, base0C},
      {{"source.rust", "meta.attribute.rust"}, base0F},
      {{"source.rust", "meta.attribute.rust", "string.quoted.double.rust"}, base0B},
      {{"source.rust"}, base05},
  };
  for (const Role& role : roles) {
    EXPECT_EQ(theme->foreground_for(role.scopes), role.colour) << role.scopes.back();
  }
}

}  // namespace
}  // namespace oak::hl

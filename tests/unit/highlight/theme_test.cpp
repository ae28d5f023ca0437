/*
 * These tests check how a theme turns a path of nested scopes, outermost first, into a foreground
 * colour. A small JSON theme gives each rule with a foreground its own colour, so a table of paths
 * can tell which selector won. Another test resolves every short path twice, once whole and once
 * scope by scope through stepwise, and requires equal answers. The built-in dark theme is then
 * checked role by role in both ways, and malformed input must give either an error or the default
 * colour.
 */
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

// The views point at string literals, which live for the whole program, so rows can be built and
// copied without owning text.
struct Row {
  std::vector<std::string_view> scopes;
  int rule;  // 0: the default foreground
};

// The rows together fix an order of comparison: the depth of the matched scope first, then the
// length of the selector's last atom, then its ancestors, and at last the later position in the
// theme.
TEST(ThemeSelectors, MostSpecificMatchWins) {
  auto theme = Theme::parse(kRules);
  ASSERT_TRUE(theme.ok()) << theme.error().message;
  // With string.quoted outside constant.character, rule 2 matches two name parts but rule 3
  // matches one scope deeper, so 3 wins. For meta.function around entity.name.function, rules 5
  // and 6 both match the innermost scope, and 6 wins with three name parts against two. With
  // entity.name.type inside meta.function, rules 4 and 5 tie on length, so the ancestor named by 5
  // decides.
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
  // This is the foreground of the entry without a scope, #010203. Its red and green are not zero,
  // so it differs from every rule colour, even that of rule 3, which has the same blue.
  const Rgba fallback{1, 2, 3, 255};
  for (const Row& row : rows) {
    // Rule 11, for example, is expected as {0, 0, 11, 255}. The cast is spelled out because braces
    // reject a narrowing conversion from int.
    Rgba expected = row.rule == 0 ? fallback : Rgba{0, 0, static_cast<std::uint8_t>(row.rule), 255};
    Rgba got = theme.value()->foreground_for(row.scopes);
    std::string path;
    for (auto s : row.scopes) path += std::string(s) + " ";
    // The blue channel is printed as an int so that it shows as a number and not as a character. A
    // printed 3 can mean rule 3 or the fallback; the colours compared by the macro tell them
    // apart.
    EXPECT_EQ(got, expected) << path << "-> got rule " << int(got.b);
  }
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(theme.value()->background(), (Rgba{4, 5, 6, 255}));
  EXPECT_EQ(theme.value()->name(), "table");
}

// The colour of a path built scope by scope, as the highlighter does.
Rgba stepwise(const Theme& theme, const std::vector<std::string_view>& scopes) {
  // Starting from the default covers the empty path and any outer scopes that no rule paints.
  Rgba colour = theme.default_foreground();
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    // Holds only the scopes outside the current one: at i = 2 these are scopes 0 and 1. Descendant
    // selectors such as "meta.a meta.b" need them, and the current scope must not count as its own
    // ancestor.
    std::vector<std::string_view> outer(scopes.begin(), scopes.begin() + static_cast<std::ptrdiff_t>(i));
    // No match leaves the colour of the enclosing scope in force. For source.x, string.quoted, x
    // the colour goes from the default to rule 2 and stays there, because nothing matches x. This
    // can equal the whole-path answer only because a deeper match beats any shallower one.
    colour = theme.innermost_foreground(scopes[i], [&] { return outer; }).value_or(colour);
  }
  return colour;
}

// If selector ranking ever weighed something above depth, an outer rule could win for the whole
// path while the stepwise walk had already replaced its colour, and this test would fail.
TEST(ThemeSelectors, ScopeByScopeEqualsTheWholePath) {
  auto theme = Theme::parse(kRules);
  ASSERT_TRUE(theme.ok());
  // The pool mixes scopes that meet single selectors, both halves of the two descendant selectors,
  // and source.x and x, which no rule matches.
  const std::string_view pool[] = {"source.x", "string.quoted", "constant.character", "meta.function",
                                   "entity.name.function", "entity.name.type", "keyword.control", "meta.a",
                                   "meta.b", "comment.line", "markup.bold", "x"};
  // Every path of up to four scopes from the pool.
  std::vector<std::vector<std::string_view>> paths{{}};
  // Each round extends the paths of exactly the current length by one scope, so twelve scopes give
  // 1 + 12 + 144 + 1728 + 20736 = 22621 paths, the empty one included.
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::vector<std::string_view>> longer;
    for (const auto& p : paths) {
      // Shorter paths stay in the list from earlier rounds; extending them again would only add
      // duplicates.
      if (static_cast<int>(p.size()) != depth) continue;
      for (auto s : pool) {
        longer.push_back(p);
        longer.back().push_back(s);
      }
    }
    // Appending waits until the loop over paths has ended, since growing the vector inside it
    // would invalidate the iterators in use.
    paths.insert(paths.end(), longer.begin(), longer.end());
  }
  for (const auto& p : paths) {
    std::string joined;
    for (auto s : p) joined += std::string(s) + " ";
    // ASSERT stops at the first mismatch, so one broken ranking rule does not print thousands of
    // failures.
    ASSERT_EQ(stepwise(*theme.value(), p), theme.value()->foreground_for(p)) << joined;
  }
}

TEST(ThemeSelectors, MalformedThemesAreErrors) {
  // The first input is cut-off JSON; the second is well-formed JSON that lacks the settings list.
  EXPECT_FALSE(Theme::parse("{").ok());
  EXPECT_FALSE(Theme::parse(R"({"name": "x"})").ok());
  // Bad colours are skipped rather than read as black.
  auto theme = Theme::parse(R"json({"settings": [{"settings": {"foreground": "#102030"}},
      {"scope": "a", "settings": {"foreground": "red"}}, {"scope": "b", "settings": {"foreground": "#12345"}}]})json");
  // A bad colour does not fail the whole parse: "red" is not in hex form and "#12345" has five
  // digits, yet the theme loads and both scopes get the default #102030.
  ASSERT_TRUE(theme.ok());
  EXPECT_EQ(theme.value()->foreground_for({"a"}), (Rgba{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(theme.value()->foreground_for({"b"}), (Rgba{0x10, 0x20, 0x30, 255}));
}

TEST(ThemeSelectors, OceanDarkFollowsTheBase16OceanRules) {
  auto theme = Theme::load_builtin("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  // Roles carry the full colour, not a rule number as above, because many selectors of this theme
  // share one colour.
  struct Role {
    std::vector<std::string_view> scopes;
    Rgba colour;
  };
  const Rgba base00{0x2b, 0x30, 0x3b, 255}, base02{0x4f, 0x5b, 0x66, 255}, base03{0x65, 0x73, 0x7e, 255},
      base05{0xc0, 0xc5, 0xce, 255}, base07{0xef, 0xf1, 0xf5, 255}, base08{0xbf, 0x61, 0x6a, 255},
      base09{0xd0, 0x87, 0x70, 255}, base0A{0xeb, 0xcb, 0x8b, 255}, base0B{0xa3, 0xbe, 0x8c, 255},
      base0C{0x96, 0xb5, 0xb4, 255}, base0D{0x8f, 0xa1, 0xb3, 255}, base0E{0xb4, 0x8e, 0xad, 255},
      base0F{0xab, 0x79, 0x67, 255};
  // The empty path gives base05 too, so a lone scope with base05 may be painted by a rule or by
  // none. The nested rows separate the two: punctuation inside a string turns base05, which takes
  // a rule of its own, while entity.name.type inside a string keeps the string's base0B, so no
  // rule paints it.
  const Role roles[] = {
      {{"source.x"}, base05},
      {{}, base05},
      // A longer prefix of the same scope beats a shorter one, whatever the order.
      {{"source.x", "variable.parameter.function.x"}, base05},
      {{"source.x", "variable.parameter.x"}, base08},
      {{"source.x", "keyword.operator.arrow.x"}, base05},
      {{"source.x", "keyword.control.x"}, base0E},
      {{"source.x", "keyword.other.special-method.x"}, base0D},
      {{"source.x", "keyword.other.unit.x"}, base09},
      {{"source.x", "support.function.any-method.x"}, base0D},
      {{"source.x", "support.function.builtin.x"}, base0C},
      {{"source.x", "constant.other.symbol.x"}, base0B},
      {{"source.x", "constant.other.color.x"}, base0C},
      {{"source.x", "constant.character.escape.x"}, base0C},
      {{"source.x", "constant.numeric.integer.x"}, base09},
      {{"source.x", "constant.language.x"}, base09},
      {{"source.x", "string.other.link.x"}, base08},
      {{"source.x", "string.regexp.x"}, base0C},
      {{"source.x", "entity.other.attribute-name.id.x"}, base0D},
      {{"source.x", "entity.other.attribute-name.class.x"}, base09},
      {{"source.x", "variable.interpolation.x"}, base0F},
      // A rule for an inner scope beats one for an outer scope.
      {{"source.x", "string.quoted.double.x"}, base0B},
      {{"source.x", "string.quoted.double.x", "punctuation.definition.string.begin.x"}, base05},
      {{"source.x", "string.quoted.double.x", "constant.character.escape.x"}, base0C},
      {{"source.x", "comment.block.x", "punctuation.definition.comment.x"}, base03},
      {{"source.x", "variable.other.x", "punctuation.definition.variable.x"}, base05},
      {{"source.x", "meta.class.x"}, base07},
      {{"source.x", "meta.class.x", "entity.name.function.x"}, base0D},
      {{"source.x", "meta.function.parameters.x", "punctuation.definition.parameters.begin.x"}, base05},
      {{"source.x", "meta.array.x", "punctuation.definition.array.begin.x"}, base05},
      {{"source.x", "string.quoted.x", "punctuation.section.embedded.begin.x"}, base0F},
      // A descendant selector needs its ancestor.
      {{"text.x", "markup.heading.1.x", "punctuation.definition.heading.x"}, base0D},
      {{"text.x", "punctuation.definition.heading.x"}, base05},
      {{"text.x", "markup.heading.1.x"}, base05},
      {{"text.x", "entity.name.section.x"}, base0D},
      // The rest of the list, one scope each.
      {{"source.x", "storage.type.x"}, base0E},
      {{"source.x", "storage.modifier.x"}, base0E},
      {{"source.x", "entity.name.function.x"}, base0D},
      {{"source.x", "meta.require.x"}, base0D},
      {{"source.x", "variable.function.x"}, base0D},
      {{"source.x", "support.class.x"}, base0A},
      {{"source.x", "entity.name.class.x"}, base0A},
      {{"source.x", "entity.name.type.class.x"}, base0A},
      {{"source.x", "entity.other.inherited-class.x"}, base0B},
      {{"source.x", "entity.name.tag.x"}, base08},
      {{"source.x", "punctuation.definition.entity.x"}, base0D},
      {{"source.x", "meta.selector.x"}, base0E},
      {{"text.x", "markup.bold.x"}, base0A},
      {{"text.x", "punctuation.definition.bold.x"}, base0A},
      {{"text.x", "markup.italic.x"}, base0E},
      {{"text.x", "punctuation.definition.italic.x"}, base0E},
      {{"text.x", "markup.raw.inline.x"}, base0B},
      {{"text.x", "meta.link.x"}, base09},
      {{"text.x", "meta.image.x"}, base09},
      {{"text.x", "markup.list.x"}, base08},
      {{"text.x", "markup.quote.x"}, base09},
      {{"text.x", "meta.separator.x"}, base05},
      {{"text.x", "markup.inserted.x"}, base0B},
      {{"text.x", "markup.deleted.x"}, base08},
      {{"text.x", "markup.changed.x"}, base0E},
      {{"text.x", "markup.ignored.x"}, base02},
      {{"text.x", "markup.untracked.x"}, base02},
      {{"source.x", "invalid.illegal.x"}, base00},
      // Nothing else is painted: type names, namespaces and attributes keep
      // the colour around them.
      {{"source.x", "entity.name.type.x"}, base05},
      {{"source.x", "entity.name.type.trait.x"}, base05},
      {{"source.x", "entity.name.namespace.x"}, base05},
      {{"source.x", "support.type.x"}, base05},
      {{"source.x", "meta.attribute.x"}, base05},
      {{"source.x", "punctuation.separator.x"}, base05},
      {{"source.x", "invalid.deprecated.x"}, base05},
      {{"source.x", "string.quoted.x", "entity.name.type.x"}, base0B},
  };
  // Every role goes through both routes, so the equality shown above for the small theme is also
  // checked against the real rule list.
  for (const Role& role : roles) {
    std::string path;
    for (auto s : role.scopes) path += std::string(s) + " ";
    EXPECT_EQ(theme->foreground_for(role.scopes), role.colour) << path;
    EXPECT_EQ(stepwise(*theme, role.scopes), role.colour) << path << "(scope by scope)";
  }
}

}  // namespace
}  // namespace oak::hl

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::hl {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour theme: scope selectors mapped to foreground colours.
//
// A selector is a comma-separated list of alternatives; an alternative is a
// space-separated list of scope prefixes that must appear in the token's scope
// path in that order ("meta.function entity.name"). A prefix matches a scope
// on dot boundaries: "string" matches "string.quoted.double" but not
// "stringy". Among the rules that match, the one whose last prefix matches
// deepest in the path wins, then the one with more dot segments there, then
// deeper and longer earlier prefixes, then the rule written later.
class Theme {
 public:
  // A copy of the built-in theme of that name ("base16-ocean.dark"), or null.
  static std::shared_ptr<const Theme> load_builtin(std::string_view name);
  // Names of the built-in themes.
  static std::vector<std::string> builtin_names();
  // A theme in TextMate form: {"name", "settings": [{"settings": {foreground,
  // background}}, {"scope": "a, b c", "settings": {"foreground": "#rrggbb"}}]}.
  static Result<std::shared_ptr<const Theme>> parse(std::string_view json_text);

  const std::string& name() const;
  Rgba default_foreground() const;
  Rgba background() const;

  // Foreground for a token whose scopes are `scopes`, outermost first.
  Rgba foreground_for(const std::vector<std::string_view>& scopes) const;

  // The foreground of the best rule whose selector ends at `innermost`, the
  // last scope of a path; none when no rule does, and the path then takes the
  // foreground of the path without its last scope. `outer` gives the other
  // scopes of the path (outermost first); it is called only when a selector
  // needs them. Applied scope by scope this equals foreground_for.
  std::optional<Rgba> innermost_foreground(std::string_view innermost,
                                           const std::function<std::vector<std::string_view>()>& outer) const;

  ~Theme();

 private:
  Theme();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oak::hl

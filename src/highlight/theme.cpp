/*
 * Turns a JSON theme into an ordered list of selector rules and picks a token's foreground by
 * scoring selectors against its scope path. parse fills the rules, after which the theme is handed
 * out as const. foreground_for scores whole paths, while innermost_foreground considers just the
 * selectors that end at the last scope. Both keep the best Score so far and let rule order settle
 * ties, so the order of the rules must be preserved.
 */
#include "highlight/theme.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "util/assets.hpp"

namespace oak::hl {

using nlohmann::json;

namespace {

struct Selector {
  std::vector<std::string> atoms;  // outermost first
};

// The alternatives share one colour, and the rule competes through whichever of them scores best.
struct ThemeRule {
  std::vector<Selector> selectors;
  Rgba foreground;
};

// How well an alternative matched: (path index, dot segments) per atom, from
// the innermost atom outwards. Larger compares better.
using Score = std::vector<std::pair<int, int>>;

bool atom_matches(std::string_view atom, std::string_view scope) {
  if (scope.size() < atom.size() || scope.compare(0, atom.size(), atom) != 0) return false;
  // Equal sizes are accepted first, so the index into `scope` stays in range.
  return scope.size() == atom.size() || scope[atom.size()] == '.';
}

int segments(std::string_view atom) {
  int n = 1;
  for (char c : atom) n += c == '.' ? 1 : 0;
  return n;
}

std::optional<Score> score(const Selector& sel, const std::vector<std::string_view>& scopes) {
  Score out;
  int limit = static_cast<int>(scopes.size()) - 1;
  for (auto atom = sel.atoms.rbegin(); atom != sel.atoms.rend(); ++atom) {
    int at = limit;
    while (at >= 0 && !atom_matches(*atom, scopes[static_cast<std::size_t>(at)])) --at;
    if (at < 0) return std::nullopt;
    out.emplace_back(at, segments(*atom));
    limit = at - 1;
  }
  return out;
}

// Lexicographic, a longer score beating its own prefix.
bool better(const Score& a, const Score& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // Pairs compare the path index before the segments, so (2,1) beats (1,3).
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.size() > b.size();
}

// Accepts "#rrggbb", with alpha 255, and "#rrggbbaa". A null pointer stands for a missing key; it
// and malformed text both give no value, so callers keep what they had.
std::optional<Rgba> parse_colour(const json* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  std::string s = v->get<std::string>();
  if (s.size() != 7 && s.size() != 9) return std::nullopt;
  if (s[0] != '#') return std::nullopt;
  // Reads two digits, "c0" giving 12 * 16 + 0 = 192, or returns -1, which no valid pair can
  // produce.
  auto hex = [&](std::size_t at) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
      char c = s[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return -1;
      value = value * 16 + d;
    }
    return value;
  };
  int r = hex(1), g = hex(3), b = hex(5), a = s.size() == 9 ? hex(7) : 255;
  if (r < 0 || g < 0 || b < 0 || a < 0) return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
              static_cast<std::uint8_t>(a)};
}

// Keeps empty pieces: "a,,b" gives three and an empty text gives one. The pieces are copies,
// because a caller may pass a temporary string.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(sep, start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<Selector> parse_selectors(const json& scope) {
  std::vector<std::string> alternatives;
  if (scope.is_string()) {
    alternatives = split(scope.get<std::string>(), ',');
  } else if (scope.is_array()) {
    for (const json& s : scope) {
      if (s.is_string()) alternatives.push_back(s.get<std::string>());
    }
  }
  std::vector<Selector> out;
  for (const auto& alt : alternatives) {
    Selector sel;
    for (auto& atom : split(alt, ' ')) {
      // Tabs and newlines inside a selector count as spaces.
      std::string clean;
      for (char c : atom) {
        if (c != '\t' && c != '\n' && c != '\r') clean += c;
      }
      if (!clean.empty()) sel.atoms.push_back(std::move(clean));
    }
    // Empty atoms, such as the one after the comma in "a, b c", are already dropped, so that text
    // yields {a} and {b, c}. Storing no empty selector matters because innermost_foreground calls
    // atoms.back() unchecked.
    if (!sel.atoms.empty()) out.push_back(std::move(sel));
  }
  return out;
}

constexpr std::string_view kBuiltinThemes[] = {"base16-ocean.dark"};

}  // namespace

struct Theme::Impl {
  std::string name;
  Rgba foreground{0xc0, 0xc5, 0xce, 0xff};
  Rgba background{0x2b, 0x30, 0x3b, 0xff};
  std::vector<ThemeRule> rules;
};

Theme::Theme() : impl_(std::make_unique<Impl>()) {}
Theme::~Theme() = default;

const std::string& Theme::name() const { return impl_->name; }
Rgba Theme::default_foreground() const { return impl_->foreground; }
Rgba Theme::background() const { return impl_->background; }

Result<std::shared_ptr<const Theme>> Theme::parse(std::string_view json_text) {
  // With exceptions off, bad JSON comes back as a discarded value, tested next.
  json j = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return Error{"theme is not a JSON object"};
  std::shared_ptr<Theme> theme(new Theme());
  if (auto it = j.find("name"); it != j.end() && it->is_string()) theme->impl_->name = it->get<std::string>();
  auto settings = j.find("settings");
  if (settings == j.end() || !settings->is_array()) return Error{"theme has no settings list"};
  for (const json& entry : *settings) {
    // Malformed entries are skipped rather than failing the theme.
    if (!entry.is_object()) continue;
    auto values = entry.find("settings");
    if (values == entry.end() || !values->is_object()) continue;
    auto fg_it = values->find("foreground");
    std::optional<Rgba> fg = parse_colour(fg_it == values->end() ? nullptr : &*fg_it);
    auto scope = entry.find("scope");
    if (scope == entry.end()) {
      // The entry without a scope holds the editor-wide colours.
      if (fg) theme->impl_->foreground = *fg;
      auto bg_it = values->find("background");
      if (auto bg = parse_colour(bg_it == values->end() ? nullptr : &*bg_it)) theme->impl_->background = *bg;
      continue;
    }
    if (!fg) continue;  // only foregrounds are drawn
    ThemeRule rule{parse_selectors(*scope), *fg};
    if (!rule.selectors.empty()) theme->impl_->rules.push_back(std::move(rule));
  }
  return std::shared_ptr<const Theme>(std::move(theme));
}

std::shared_ptr<const Theme> Theme::load_builtin(std::string_view name) {
  bool known = false;
  for (auto n : kBuiltinThemes) known = known || n == name;
  // Names outside the list return here, before the name becomes part of an asset path.
  if (!known) return nullptr;
  auto text = assets::find("themes/" + std::string(name) + ".json");
  if (!text) return nullptr;
  auto theme = parse(*text);
  return theme ? theme.value() : nullptr;
}

std::vector<std::string> Theme::builtin_names() {
  return {std::begin(kBuiltinThemes), std::end(kBuiltinThemes)};
}

// Gives the path's last scope its own colour without building the full path unless a selector with
// several atoms needs it. `path` is kept for the rest of the call, so `outer` runs at most once.
std::optional<Rgba> Theme::innermost_foreground(
    std::string_view innermost, const std::function<std::vector<std::string_view>()>& outer) const {
  const ThemeRule* best_rule = nullptr;
  Score best;
  std::optional<std::vector<std::string_view>> path;  // outer scopes plus `innermost`, made on demand
  for (const ThemeRule& rule : impl_->rules) {
    for (const Selector& sel : rule.selectors) {
      if (!atom_matches(sel.atoms.back(), innermost)) continue;
      std::optional<Score> s;
      if (sel.atoms.size() == 1) {
        // Index 0 stands for the innermost scope, whose real index is unknown while the path is
        // unbuilt.
        s = Score{{0, segments(sel.atoms.back())}};
      } else {
        if (!path) {
          path = outer();
          path->push_back(innermost);
        }
        // The last atom matches the innermost scope, so the greedy match puts it there.
        s = score(sel, *path);
        if (!s) continue;
        // Without this reset, a selector with several atoms would beat single-atom ones by its
        // real index alone. Now segments decide first, then the extra atoms: {(0,2), (1,2)} beats
        // {(0,2)}.
        s->front().first = 0;  // every candidate ends at the same scope
      }
      // An equal score replaces the best one, so the later rule wins here as in foreground_for.
      if (best_rule == nullptr || !better(best, *s)) {
        best = std::move(*s);
        best_rule = &rule;
      }
    }
  }
  if (best_rule == nullptr) return std::nullopt;
  return best_rule->foreground;
}

// Scores every selector against the whole path, so a deeper match wins: on {"source.rust",
// "string.quoted"}, "string" at (1,1) beats "source" at (0,1). An empty path, or one that nothing
// matches, gets the default foreground.
Rgba Theme::foreground_for(const std::vector<std::string_view>& scopes) const {
  const ThemeRule* best_rule = nullptr;
  Score best;
  for (const ThemeRule& rule : impl_->rules) {
    for (const Selector& sel : rule.selectors) {
      auto s = score(sel, scopes);
      // Later rules win ties, as a later line of a theme refines an earlier one.
      if (s && (best_rule == nullptr || !better(best, *s))) {
        best = std::move(*s);
        best_rule = &rule;
      }
    }
  }
  return best_rule != nullptr ? best_rule->foreground : impl_->foreground;
}

}  // namespace oak::hl

// A line over the work limits: coloured up to where the work stopped, plain
// after it, and the following lines go on from the state the line started in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "highlight/highlight_cache.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace oak::hl {
namespace {

using namespace std::chrono_literals;

const Rgba kPlain{0xc0, 0xc5, 0xce, 255};
const Rgba kComment{0x65, 0x73, 0x7e, 255};
const Rgba kKeyword{0xb4, 0x8e, 0xad, 255};
const Rgba kString{0xa3, 0xbe, 0x8c, 255};

struct Fixture {
  std::shared_ptr<const SyntaxSet> set = SyntaxSet::load_builtin();
  std::shared_ptr<const Theme> theme = Theme::load_builtin("base16-ocean.dark");
  const Grammar& rust() const { return *set->find_by_extension("rs"); }
};

Rgba colour_at(const LineSpans& spans, std::size_t byte) {
  for (const auto& s : spans) {
    if (byte >= s.begin && byte < s.end) return s.foreground;
  }
  return Rgba{0, 0, 0, 0};
}

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// A clock that moves on a millisecond each time it is read.
LineLimits ticking_clock(std::chrono::nanoseconds budget) {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  LineLimits limits;
  limits.time_budget = budget;
  limits.clock = [now] { return *now += 1ms; };
  return limits;
}

// The default limits with a clock that never moves, so that only the length
// limit can cut the line however slowly this build highlights.
LineLimits length_only() {
  LineLimits limits;
  const auto start = std::chrono::steady_clock::now();
  limits.clock = [start] { return start; };
  return limits;
}

LineLimits max_characters(std::size_t n) {
  LineLimits limits;
  limits.max_characters = n;
  return limits;
}

TEST(LineLimits, RestOfTheLineIsPlainAndTheNextLineGoesOnFromItsStart) {
  const std::string lets = repeat("let a = 1; ", 2000);  // 22,000 bytes; a `let` starts at 19,987
  const std::string after = "fn after() {}\n";
  struct Case {
    const char* what;
    std::string text;
    LineLimits limits;
    std::size_t line;         // the line over a limit
    std::size_t coloured_at;  // a byte of it that keeps its colour..
    Rgba coloured;            // ..this one
    std::size_t plain_from;   // every byte from here on is plain
    Rgba next_line;           // the colour the next line starts with
  };
  const Case cases[] = {
      {"past 20,000 characters", lets + "\n" + after, length_only(), 0, 19987, kKeyword, 20000, kKeyword},
      // Where the line got to (inside the string) is not handed on.
      {"a string open at the cut", "let s = \"" + repeat("a", 25000) + "\";\n" + after, length_only(), 0, 10, kString, 20000,
       kKeyword},
      // The line started inside a comment, so the next one does too.
      {"inside a comment", "/* open\n" + repeat("x", 25000) + "\nstill */ fn\n", length_only(), 1, 19999, kComment, 20000,
       kComment},
      // The limit counts characters, not bytes: "é" is two bytes.
      {"three characters in four bytes", "//\xc3\xa9\xc3\xa9\n" + after, max_characters(3), 0, 3, kComment, 4,
       kKeyword},
      // 20,000 characters reach byte 39,997 here (3 one-byte, 19,997 two-byte).
      {"past 20,000 two-byte characters", "// " + repeat("\xc3\xa9", 25000) + "\n" + after, length_only(), 0, 39996,
       kComment, 39997, kKeyword},
      {"out of time", repeat("let a = 1; ", 200) + "\n" + after, ticking_clock(5ms), 0, 0, kKeyword, 199 * 11,
       kKeyword},
  };
  Fixture f;
  for (const Case& c : cases) {
    Highlighter highlighter(f.rust(), *f.theme, c.limits);
    auto lines = split_lines(c.text);
    RuleStack state = highlighter.initial_state();
    std::vector<LineSpans> spans;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto result = highlighter.highlight_line(lines[i], state, i == 0);
      ASSERT_TRUE(result.ok()) << c.what << ": line " << i << ": " << result.error().message;
      spans.push_back(result.value().spans);
      state = result.value().state;
    }
    const LineSpans& cut = spans[c.line];
    EXPECT_EQ(colour_at(cut, c.coloured_at), c.coloured) << c.what;
    ASSERT_FALSE(cut.empty()) << c.what;
    EXPECT_EQ(cut.back().foreground, kPlain) << c.what;
    EXPECT_LE(cut.back().begin, c.plain_from) << c.what;
    EXPECT_EQ(cut.back().end, lines[c.line].size()) << c.what;
    EXPECT_EQ(colour_at(spans[c.line + 1], 0), c.next_line) << c.what;
  }
}

TEST(LineLimits, TypingInALongLineRehighlightsOnlyThatLine) {
  Fixture f;
  std::string text = "/* open\n" + repeat("x", 30000) + "\nstill */ fn\nfn a() {}\n";
  HighlightCache cache(f.rust(), *f.theme);
  cache.update(text);
  struct Edit {
    std::size_t at;  // in the long line
    std::string_view typed;
  };
  // Even a comment closed before the cut leaves the next line as it was.
  for (const Edit& e : {Edit{100, "*/"}, Edit{25000, "\""}}) {
    text.insert(8 + e.at, e.typed);
    const auto& lines = cache.update(text);
    EXPECT_EQ(cache.rehighlighted(), 1U) << e.typed;
    EXPECT_EQ(colour_at(lines[1].spans, 200), kPlain) << e.typed;
    EXPECT_EQ(colour_at(lines[2].spans, 0), kComment) << e.typed;
  }
}

}  // namespace
}  // namespace oak::hl

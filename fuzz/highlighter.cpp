// Rust colouring of any text: on every line the spans cover each byte once,
// in order, and one line takes no longer than its time budget allows (with
// slack for the sanitizers and one search step past the budget).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace {

constexpr auto kBudget = std::chrono::milliseconds(20);
constexpr auto kSlack = std::chrono::milliseconds(500);

void check_cover(const oak::hl::LineSpans& spans, std::size_t line_size) {
  std::size_t at = 0;
  for (const auto& span : spans) {
    FUZZ_REQUIRE(span.begin == at);
    FUZZ_REQUIRE(span.end > span.begin);
    at = span.end;
  }
  FUZZ_REQUIRE(at == line_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const oak::hl::SyntaxSet> set = oak::hl::SyntaxSet::load_builtin();
  static const std::shared_ptr<const oak::hl::Theme> theme = oak::hl::Theme::load_builtin("base16-ocean.dark");
  FUZZ_REQUIRE(set && theme);
  const oak::hl::Grammar* rust = set->find_by_extension("rs");
  FUZZ_REQUIRE(rust != nullptr);

  oak::hl::LineLimits limits;
  limits.time_budget = kBudget;
  oak::hl::Highlighter highlighter(*rust, *theme, limits);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  oak::hl::RuleStack state = highlighter.initial_state();
  bool first = true;
  for (const std::string_view line : oak::hl::split_lines(text)) {
    const auto started = std::chrono::steady_clock::now();
    auto result = highlighter.highlight_line(line, state, first);
    const auto took = std::chrono::steady_clock::now() - started;
    FUZZ_REQUIRE(took < kBudget + kSlack);
    first = false;
    if (result) {
      check_cover(result->spans, line.size());
      state = result->state;
    } else {
      check_cover(highlighter.unstyled(line), line.size());
    }
  }
  return 0;
}

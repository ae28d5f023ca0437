// Highlighting speed on a 10,000-line Rust file: a full highlight from the
// first line, and the cached re-highlight after one keystroke; and on a file
// with one 40 KB line of nested generics, opened and typed into.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "highlight/grammar.hpp"
#include "highlight/highlight_cache.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace {

using namespace oak::hl;

constexpr std::size_t kLines = 10000;

// The firmware fixture repeated until the file has kLines lines.
std::string big_rust_file() {
  std::ifstream in(std::string(OAKBENCH_SOURCE_DIR) + "/tests/unit/highlight/fixtures/firmware.rs");
  std::ostringstream s;
  s << in.rdbuf();
  std::string fixture = s.str();
  auto lines = split_lines(fixture);
  std::string out;
  std::size_t n = 0;
  while (n < kLines && !lines.empty()) {
    for (auto line : lines) {
      if (n++ == kLines) break;
      out += line;
    }
  }
  return out;
}

// A few ordinary lines around one line of Vec<Vec<...<u8>...>> about 40 KB long.
std::string long_line_file() {
  constexpr std::size_t kDepth = 8000;
  std::string line = "type Deep = ";
  for (std::size_t i = 0; i < kDepth; ++i) line += "Vec<";
  line += "u8";
  line.append(kDepth, '>');
  line += ";\n";
  return "// generated\nuse core::fmt;\n" + line + "fn after(x: u32) -> u32 { x + 1 }\n";
}

struct Setup {
  std::shared_ptr<const SyntaxSet> set = SyntaxSet::load_builtin();
  std::shared_ptr<const Theme> theme = Theme::load_builtin("base16-ocean.dark");
  const Grammar& rust = *set->find_by_extension("rs");
  std::string text = big_rust_file();
  std::string long_line = long_line_file();
};

const Setup& setup() {
  static const Setup s;
  return s;
}

// What the layout does without a cache: a fresh highlighter, every line.
void BM_FullHighlight(benchmark::State& state) {
  const Setup& s = setup();
  std::size_t lines = 0;
  for (auto _ : state) {
    auto spans = highlight_text(s.text, s.rust, *s.theme);
    lines += spans.size();
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullHighlight)->Unit(benchmark::kMillisecond);

// The same through the cache with every line new: what opening a file costs.
void BM_CacheFirstUpdate(benchmark::State& state) {
  const Setup& s = setup();
  std::size_t lines = 0;
  for (auto _ : state) {
    HighlightCache cache(s.rust, *s.theme);
    lines += cache.update(s.text).size();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CacheFirstUpdate)->Unit(benchmark::kMillisecond);

// A frame with nothing typed.
void BM_CacheUnchanged(benchmark::State& state) {
  const Setup& s = setup();
  HighlightCache cache(s.rust, *s.theme);
  cache.update(s.text);
  for (auto _ : state) benchmark::DoNotOptimize(cache.update(s.text).data());
}
BENCHMARK(BM_CacheUnchanged)->Unit(benchmark::kMicrosecond);

// A character typed at `at` in `text`, then taken back, alternately.
void keystrokes(benchmark::State& state, HighlightCache& cache, std::string text, std::size_t at) {
  cache.update(text);
  bool typed = false;
  for (auto _ : state) {
    if (typed) {
      text.erase(at, 1);
    } else {
      text.insert(at, "x");
    }
    typed = !typed;
    benchmark::DoNotOptimize(cache.update(text).data());
  }
}

// One character typed in the middle of the file.
void BM_CacheKeystroke(benchmark::State& state) {
  const Setup& s = setup();
  HighlightCache cache(s.rust, *s.theme);
  keystrokes(state, cache, s.text, s.text.find("delay(CLOCK_HZ / 8);", s.text.size() / 2));
  state.counters["lines_rehighlighted"] = static_cast<double>(cache.rehighlighted());
}
BENCHMARK(BM_CacheKeystroke)->Unit(benchmark::kMicrosecond);

// The worst keystroke: opening a block comment near the top re-colours the rest.
void BM_CacheCommentOpened(benchmark::State& state) {
  const Setup& s = setup();
  HighlightCache cache(s.rust, *s.theme);
  std::string opened = "/*\n" + s.text;
  for (auto _ : state) {
    cache.update(s.text);
    benchmark::DoNotOptimize(cache.update(opened).data());
  }
}
BENCHMARK(BM_CacheCommentOpened)->Unit(benchmark::kMillisecond);

// Opening the file with the 40 KB line.
void BM_LongLineOpen(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) {
    HighlightCache cache(s.rust, *s.theme);
    benchmark::DoNotOptimize(cache.update(s.long_line).data());
  }
}
BENCHMARK(BM_LongLineOpen)->Unit(benchmark::kMillisecond);

// One character typed in the middle of the 40 KB line.
void BM_LongLineKeystroke(benchmark::State& state) {
  const Setup& s = setup();
  HighlightCache cache(s.rust, *s.theme);
  keystrokes(state, cache, s.long_line, s.long_line.find("Vec<", s.long_line.size() / 2));
}
BENCHMARK(BM_LongLineKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

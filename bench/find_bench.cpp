// Find in the code editor: every match of a word in a 10,000-line Rust file,
// as the find bar recomputes them for each typed character. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "support/rust_source.hpp"

#include "editor/find.hpp"

namespace {

using oak::editor::FindOptions;

void find_in_10k_lines(benchmark::State& state, const char* needle, FindOptions options) {
  const std::string text = oak::bench::rust_file(10000);
  std::size_t matches = 0;
  for (auto _ : state) {
    const auto found = oak::editor::find_all(text, needle, options);
    matches = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK_CAPTURE(find_in_10k_lines, match_case, "count", FindOptions{.match_case = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_in_10k_lines, ignore_case, "COUNT", FindOptions{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_in_10k_lines, whole_word_match_case, "led",
                  FindOptions{.match_case = true, .whole_word = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find_in_10k_lines, whole_word_ignore_case, "LED", FindOptions{.whole_word = true})
    ->Unit(benchmark::kMillisecond);
// A needle that starts with a frequent letter: many candidates to compare.
BENCHMARK_CAPTURE(find_in_10k_lines, ignore_case_frequent_start, "e ", FindOptions{})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

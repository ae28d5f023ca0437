// The review's diff: a 10,000-line file with 100 changed lines should diff
// in 10 ms or less. The reference copies both texts, the least any diff
// that reads them must pay.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "util/line_diff.hpp"

namespace {

// 10,000 lines like code; `after` has 100 lines changed, spread evenly
// (the worst case for prefix and suffix stripping).
std::pair<std::string, std::string> ten_thousand_lines() {
  std::string before, after;
  for (int i = 0; i < 10000; ++i) {
    const std::string line = "    let value_" + std::to_string(i) + " = read_register(0x" + std::to_string(i * 4) + ");\n";
    before += line;
    after += i % 100 == 50 ? "    // changed " + std::to_string(i) + "\n" : line;
  }
  return {before, after};
}

void BM_Reference_CopyBothTexts(benchmark::State& state) {
  const auto [before, after] = ten_thousand_lines();
  for (auto _ : state) {
    std::string a = before, b = after;
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Reference_CopyBothTexts)->Unit(benchmark::kMillisecond);

void BM_DiffHunks_10000Lines100Changed(benchmark::State& state) {
  const auto [before, after] = ten_thousand_lines();
  for (auto _ : state) {
    oak::LineDiff diff = oak::diff_hunks(before, after);
    benchmark::DoNotOptimize(diff.hunks.data());
  }
}
BENCHMARK(BM_DiffHunks_10000Lines100Changed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

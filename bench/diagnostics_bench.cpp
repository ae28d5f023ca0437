// Build diagnostics: reading a long failed build's log, and keeping a
// 10,000-line file's diagnostics on their lines per keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "support/rust_source.hpp"

#include "build/diagnostic_anchors.hpp"
#include "build/diagnostics.hpp"

namespace {

constexpr const char* kOneError = R"(error[E0308]: mismatched types
   --> src/main.rs:112:14
    |
112 |     m.insert("a", 2);
    |       ------ ^^^ expected `u32`, found `&str`
    |       |
    |       arguments to this method are incorrect
    |
note: method defined here
   --> /rustc/59807616e1fa2540724bfbac14d7976d7e4a3860/library/std/src/collections/hash/map.rs:1295:11

)";

// 1,000 errors (11,000 lines).
void BM_ParseDiagnostics_1000(benchmark::State& state) {
  std::string log;
  for (int i = 0; i < 1000; ++i) log += kOneError;
  for (auto _ : state) benchmark::DoNotOptimize(oak::build::parse_diagnostics(log).errors);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ParseDiagnostics_1000)->Unit(benchmark::kMicrosecond);

// 200 diagnostics spread over the file; a line break typed at line 100 and
// taken back, the current lines read after each.
void BM_AnchorsKeystroke_10kLineFile(benchmark::State& state) {
  std::string text = oak::bench::rust_file(10000);
  std::vector<oak::build::Diagnostic> diagnostics(200);
  for (int i = 0; i < 200; ++i) diagnostics[i].line = 1 + i * 50;
  oak::build::DiagnosticAnchors anchors(text, diagnostics);
  std::size_t pos = 0;
  for (int l = 0; l < 99; ++l) pos = text.find('\n', pos) + 1;
  for (auto _ : state) {
    text.insert(pos, "\n");
    anchors.apply_edit(text, pos, 0, 1);
    benchmark::DoNotOptimize(anchors.current(text).data());
    text.erase(pos, 1);
    anchors.apply_edit(text, pos, 1, 0);
    benchmark::DoNotOptimize(anchors.current(text).data());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AnchorsKeystroke_10kLineFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

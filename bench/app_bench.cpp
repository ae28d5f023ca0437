// Start-up and idle-frame costs of the application shell, headless.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/headless_imgui.hpp"

#include "app/my_app.hpp"
#include "ui/fonts.hpp"

namespace {

using oak::bench::HeadlessContext;
using oak::bench::build_atlas;

// An empty window's first frame with the toolkit's built-in font: the floor.
void BM_FirstFrame_EmptyWindow(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessContext h;
    build_atlas();
    ImGui::NewFrame();
    ImGui::Begin("empty");
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_FirstFrame_EmptyWindow)->Unit(benchmark::kMillisecond);

// Our first frame: state (grammars, theme, thread pool), fonts found through
// fontconfig with colour emoji, and the whole window.
void BM_FirstFrame_Oakbench(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessContext h;
    oak::MyApp app;
    oak::ui::configure_fonts(ImGui::GetIO());
    const auto gui = std::make_shared<oak::GuiContext>();
    app.update(gui, oak::FrameHandle{build_atlas});
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_FirstFrame_Oakbench)->Unit(benchmark::kMillisecond);

// A cache folder of the benchmark's own, removed at the end.
struct ScratchCache {
  ScratchCache()
      : path(std::filesystem::temp_directory_path() / ("oakbench-font-bench-" + std::to_string(::getpid()))) {}
  ~ScratchCache() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// The fonts of a first start: found through fontconfig, rasterised, the
// emoji decoded and scaled, the result written to the cache.
void BM_FontSetup_Cold(benchmark::State& state) {
  ScratchCache cache;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(cache.path);
    state.ResumeTiming();
    HeadlessContext h;
    if (oak::ui::configure_fonts(ImGui::GetIO(), {}, cache.path) != oak::ui::AtlasSource::built)
      state.SkipWithError("the fonts came from a cache");
  }
}
BENCHMARK(BM_FontSetup_Cold)->Unit(benchmark::kMillisecond);

// The fonts of every later start: read back from the cache.
void BM_FontSetup_Warm(benchmark::State& state) {
  ScratchCache cache;
  {
    HeadlessContext h;
    oak::ui::configure_fonts(ImGui::GetIO(), {}, cache.path);
  }
  for (auto _ : state) {
    HeadlessContext h;
    if (oak::ui::configure_fonts(ImGui::GetIO(), {}, cache.path) != oak::ui::AtlasSource::cache)
      state.SkipWithError("the cache was not used");
  }
}
BENCHMARK(BM_FontSetup_Warm)->Unit(benchmark::kMillisecond);

// One frame with nothing changing.
void BM_IdleFrame(benchmark::State& state) {
  HeadlessContext h;
  oak::MyApp app;
  oak::ui::configure_fonts(ImGui::GetIO());
  const auto gui = std::make_shared<oak::GuiContext>();
  const oak::FrameHandle frame{build_atlas};
  app.update(gui, frame);
  for (auto _ : state) {
    app.update(gui, frame);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// The pause before a character the fonts lacked shows: the atlas is built
// anew with it.
void BM_FontRebuildForOneNewCharacter(benchmark::State& state) {
  HeadlessContext h;
  oak::ui::configure_fonts(ImGui::GetIO());
  for (auto _ : state) {
    oak::ui::configure_fonts(ImGui::GetIO(), {0x6EC5});
    benchmark::DoNotOptimize(ImGui::GetIO().Fonts->TexPixelsRGBA32);
  }
}
BENCHMARK(BM_FontRebuildForOneNewCharacter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

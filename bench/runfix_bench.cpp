// What 🛠 Run & Fix adds between rounds: from a build's end to the next
// round's request (the goal is under 50 ms). The tests' board tool chain
// (`ctest -R board_toolchain` lays it out) builds firmware whose first
// answer has an error and whose second builds; the loopback example server
// answers at once, so the rounds' own work is what stands between them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/board_toolchain.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace {

namespace fs = std::filesystem;

void BM_RoundOverhead(benchmark::State& state) {
  std::string why;
  const auto chain = oak::testing::board_toolchain(why);
  if (!chain) {
    state.SkipWithError(why.c_str());
    return;
  }
  const oak::testing::ToolchainFirstOnPath on_path(*chain);
  oak::testing::TempDir dir;
  const fs::path project = dir / "blinky";
  fs::create_directories(project / "src");
  oak::testing::write_file(project / "Cargo.toml", oak::testing::board_manifest("blinky", *chain));
  double longest_ms = 0;
  for (auto _ : state) {
    // Answers in turn: each loop starts from the first.
    oak::testing::ModelServer server(
        {.protocol = "openai",
         .answers = {oak::testing::board_answer(oak::testing::printing_program("missing_value")),
                     oak::testing::board_answer(oak::testing::printing_program("\"fixed\""))}});
    oak::Settings settings;
    settings.model_server_url = server.url();
    settings.model_server_protocol = "openai";
    settings.model = "oakbench-demo";
    settings.state_directory = dir / "state";
    oak::MyApp app(settings);
    app.open_folders.set({project});
    app.prompt = "print a line";
    oak::run_prompt_and_fix(app, std::make_shared<oak::GuiContext>());
    if (!oak::testing::wait_until_idle(app.busy, std::chrono::seconds(120))) {
      state.SkipWithError("the loop did not end");
      return;
    }
    app.gui_queue.run();
    if (app.status.get() != "✅ Builds after 2 rounds") {
      state.SkipWithError(("the loop ended with: " + app.status.get()).c_str());
      return;
    }
    const double gap = std::chrono::duration<double>(app.run_fix.job->outcome()->longest_gap).count();
    longest_ms = std::max(longest_ms, gap * 1e3);
    state.SetIterationTime(gap);
    fs::remove(project / "src" / "main.rs");
  }
  state.counters["longest_ms"] = longest_ms;
}
BENCHMARK(BM_RoundOverhead)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

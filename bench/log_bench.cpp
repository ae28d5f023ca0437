// What a program that prints without end costs while cargo runs it: the
// heap's peak against the log's cap, through the real worker and a real
// process (`yes` standing in for the program).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "build/build_job.hpp"
#include "support/heap_counter.hpp"

namespace {

namespace fs = std::filesystem;

// A project whose `cargo` runs `yes` for ever, first on PATH.
struct EndlessProject {
  EndlessProject() {
    char name[] = "/tmp/oakbench-log-bench-XXXXXX";
    folder = mkdtemp(name);
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "cargo") << "#!/bin/sh\nexec /usr/bin/yes 'a line that a program prints'\n";
    fs::permissions(folder / "bin" / "cargo", fs::perms::owner_all);
    std::ofstream(folder / "Cargo.toml") << "[package]\n";
    path = std::string(getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", (folder / "bin").c_str(), 1);
  }
  ~EndlessProject() {
    setenv("PATH", path.c_str(), 1);
    fs::remove_all(folder);
  }
  fs::path folder;
  std::string path;
};

void BM_EndlessProgramLog(benchmark::State& state) {
  const auto cap = static_cast<std::size_t>(state.range(0)) << 20;
  const auto seconds = std::chrono::seconds(state.range(1));
  EndlessProject project;
  std::size_t shown = 0;
  const std::size_t before = heap_counter::start();
  for (auto _ : state) {
    const oak::build::CargoWork work{project.folder, {oak::LogCell{}, oak::SharedCell<bool>(true), cap}, nullptr};
    std::stop_source stop;
    std::thread worker([&] { (void)oak::build::run_cargo_worker(work, stop.get_token()); });
    std::this_thread::sleep_for(seconds);
    stop.request_stop();
    worker.join();
    shown = work.cells.output.get().size();
  }
  state.counters["cap_MiB"] = static_cast<double>(cap) / (1 << 20);
  state.counters["peak_heap_MiB"] = heap_counter::peak_mib_since(before);
  state.counters["log_MiB"] = static_cast<double>(shown) / (1 << 20);
}
// A 16 MiB cap (the default) and a 4 MiB one, for 10 s of output.
BENCHMARK(BM_EndlessProgramLog)->Args({16, 10})->Args({4, 10})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

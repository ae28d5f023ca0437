// What a frame pays for the project trees, and how soon a change made by
// another program shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/my_app.hpp"
#include "support/headless_imgui.hpp"
#include "workspace/file_node.hpp"
#include "workspace/tree_cache.hpp"

namespace {

namespace fs = std::filesystem;
using oak::workspace::TreeCache;

// A project with a build folder of 20,000 entries, made once per run.
class Project {
 public:
  Project() {
    std::string pattern = (fs::temp_directory_path() / "oakbench-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    touch(root_ / "Cargo.toml");
    touch(root_ / "src/main.rs");
    // 400 folders of 49 files each, plus the folders themselves: 20,000.
    for (int d = 0; d < 400; ++d) {
      const fs::path folder = root_ / "target/debug/deps" / ("crate_" + std::to_string(d));
      for (int f = 0; f < 49; ++f) touch(folder / ("unit_" + std::to_string(f) + ".o"));
    }
  }
  ~Project() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p).put('x');
  }

 private:
  fs::path root_;
};

const Project& project() {
  static const Project p;
  return p;
}

void BM_FrameTreesUncached(benchmark::State& state) {
  const auto& root = project().root();
  for (auto _ : state) benchmark::DoNotOptimize(oak::workspace::build_tree(root));
}
BENCHMARK(BM_FrameTreesUncached)->Unit(benchmark::kMillisecond);

void BM_FrameTreesCachedIdle(benchmark::State& state) {
  const std::vector<fs::path> roots{project().root()};
  TreeCache cache;
  cache.trees(roots);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // first recheck done
  for (auto _ : state) benchmark::DoNotOptimize(cache.trees(roots));
}
BENCHMARK(BM_FrameTreesCachedIdle)->Unit(benchmark::kMicrosecond);

// A whole frame of the window with the project open in the tree and nothing
// changing on disk.
void BM_IdleFrame_20kEntryProjectOpen(benchmark::State& state) {
  oak::bench::HeadlessContext h;
  oak::MyApp app;
  app.open_folders.set({project().root()});
  const auto gui = std::make_shared<oak::GuiContext>();
  const oak::FrameHandle frame{oak::bench::build_atlas};
  for (int i = 0; i < 3; ++i) app.update(gui, frame);
  for (auto _ : state) app.update(gui, frame);
}
BENCHMARK(BM_IdleFrame_20kEntryProjectOpen)->Unit(benchmark::kMicrosecond);

bool shows(const oak::workspace::FileNode& node, const fs::path& p) {
  if (node.path() == p) return true;
  if (const auto* folder = node.as_folder())
    for (const auto& child : folder->children)
      if (p.native().rfind(child.path().native(), 0) == 0 && shows(child, p)) return true;
  return false;
}

// From a file written by someone else to the first frame that shows it.
void BM_ExternalChangeLatency(benchmark::State& state) {
  const std::vector<fs::path> roots{project().root()};
  TreeCache cache;
  cache.trees(roots);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int n = 0;
  for (auto _ : state) {
    const fs::path file = project().root() / "target/debug/deps/crate_7" / ("new_" + std::to_string(n++) + ".o");
    const auto start = std::chrono::steady_clock::now();
    Project::touch(file);
    while (!shows(*cache.trees(roots)[0], file)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove(file);
    while (shows(*cache.trees(roots)[0], file)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a quiet folder again
  }
}
BENCHMARK(BM_ExternalChangeLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

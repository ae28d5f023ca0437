// What a whole frame pays for a large project tree with every folder open,
// and for a large output log, beside the same frame with the tree collapsed
// or the log empty; and the heap a tree entry costs.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/my_app.hpp"
#include "support/headless_imgui.hpp"
#include "ui/fonts.hpp"
#include "workspace/file_node.hpp"
#include "workspace/tree_rows_list.hpp"

// Live heap bytes of this process, for the memory figure: every allocation
// carries its size in front of it.
namespace {
std::atomic<std::int64_t> g_live_bytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  g_live_bytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  return block + kHeader;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_live_bytes.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(block)), std::memory_order_relaxed);
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

// A project of about `entries` entries: a source file, a manifest and build
// output in folders of 49 files each, made once per run and size.
class Project {
 public:
  explicit Project(int entries) {
    std::string pattern = (fs::temp_directory_path() / "oakbench-tree-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    touch(root_ / "Cargo.toml");
    touch(root_ / "src/main.rs");
    for (int d = 0; d < entries / 50; ++d) {
      const fs::path folder = root_ / "target/debug/deps" / ("crate_" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < 49; ++f) touch(folder / ("unit_" + std::to_string(f) + ".o"));
    }
  }
  ~Project() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  static void touch(const fs::path& p) {
    if (!fs::exists(p.parent_path())) fs::create_directories(p.parent_path());
    std::ofstream(p).put('x');
  }
  fs::path root_;
};

const Project& project(int entries) {
  static std::map<int, std::unique_ptr<Project>> made;
  auto& p = made[entries];
  if (!p) p = std::make_unique<Project>(entries);
  return *p;
}

std::size_t count_entries(const oak::workspace::FileNode& node) {
  std::size_t n = 1;
  if (const auto* folder = node.as_folder())
    for (const auto& child : folder->children) n += count_entries(child);
  return n;
}

// Opens every folder header the way a click does: the toolkit keeps a
// header's open state under its id, which nests in the ids of the headers
// above it.
void open_all(ImGuiWindow* window, const oak::workspace::FileNode& node, ImGuiID seed) {
  const auto* folder = node.as_folder();
  if (!folder) return;
  const ImGuiID id = ImHashStr(folder->name.data(), folder->name.size(), seed);
  window->StateStorage.SetInt(id, 1);
  for (const auto& child : folder->children) open_all(window, child, id);
}

// The window with one project open (its tree expanded or not) and `log` in
// the output panel, after a few frames to settle.
struct Window {
  Window(const fs::path* root, bool expanded, std::string log) {
    oak::ui::configure_fonts(ImGui::GetIO());
    if (root) app.open_folders.set({*root});
    app.output.set(std::move(log));
    frame();
    if (root && expanded) {
      ImGuiWindow* tree = ImGui::FindWindowByName("file_tree");
      if (!tree) std::abort();
      open_all(tree, *app.tree_cache.trees({*root})[0], tree->ID);
    }
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    app.update(gui, oak::FrameHandle{oak::bench::build_atlas});
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }

  oak::bench::HeadlessContext h;
  oak::MyApp app;
  std::shared_ptr<oak::GuiContext> gui = std::make_shared<oak::GuiContext>();
};

// Frames with the tree of `range(0)` entries open (range(1) = 1) or closed.
void BM_Frame_Tree(benchmark::State& state) {
  const fs::path& root = project(static_cast<int>(state.range(0))).root();
  Window w(&root, state.range(1) != 0, {});
  for (auto _ : state) w.frame();
  state.counters["entries"] = static_cast<double>(count_entries(*w.app.tree_cache.trees({root})[0]));
  state.counters["rows"] = static_cast<double>(w.app.tree_rows.rows().size());
}
BENCHMARK(BM_Frame_Tree)
    ->ArgNames({"entries", "expanded"})
    ->ArgsProduct({{2'000, 20'000, 200'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Heap held per entry of an open project, expanded and drawn: the tree, what
// the panel keeps to draw it, and what the toolkit keeps for it. Counted as
// bytes asked of operator new, and (with glibc) as bytes malloc has in use,
// its own overhead included; the least of a few looks, so that the cache's
// rereads, which hold a second tree for a while, do not count.
struct HeapUse {
  std::int64_t asked = g_live_bytes.load();
#ifdef __GLIBC__
  std::int64_t in_use = static_cast<std::int64_t>(mallinfo2().uordblks);
#else
  std::int64_t in_use = 0;
#endif
};

HeapUse settled_heap(Window& w) {
  HeapUse least;
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    w.frame();
    const HeapUse now;
    least.asked = std::min(least.asked, now.asked);
    least.in_use = std::min(least.in_use, now.in_use);
  }
  return least;
}

void BM_HeapPerTreeEntry(benchmark::State& state) {
  const fs::path& root = project(static_cast<int>(state.range(0))).root();
  for (auto _ : state) {
    HeapUse bare;
    {
      Window w(nullptr, false, {});
      bare = settled_heap(w);
    }
    Window w(&root, true, {});
    const HeapUse full = settled_heap(w);
    const auto entries = static_cast<double>(count_entries(*w.app.tree_cache.trees({root})[0]));
    state.counters["asked_bytes_per_entry"] = static_cast<double>(full.asked - bare.asked) / entries;
    state.counters["malloc_bytes_per_entry"] = static_cast<double>(full.in_use - bare.in_use) / entries;
    state.counters["sizeof_FileNode"] = sizeof(oak::workspace::FileNode);
    state.counters["sizeof_TreeRow"] = sizeof(oak::workspace::TreeRow);
  }
}
BENCHMARK(BM_HeapPerTreeEntry)->ArgName("entries")->Arg(200'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A build log of about `bytes`: compiler lines, some with places in them.
std::string build_log(std::size_t bytes) {
  std::string log;
  log.reserve(bytes + 128);
  for (int i = 0; log.size() < bytes; ++i) {
    if (i % 4 == 0)
      log += "warning: unused variable `x" + std::to_string(i) + "`\n --> src/main.rs:" + std::to_string(i % 900 + 1) +
             ":9\n";
    else
      log += "   Compiling crate_" + std::to_string(i) + " v0.1.0 (/home/user/project/crates/crate_" +
             std::to_string(i) + ")\n";
  }
  return log;
}

// Frames with nothing changing and `range(0)` bytes of log.
void BM_Frame_Log(benchmark::State& state) {
  Window w(nullptr, false, build_log(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) w.frame();
}
BENCHMARK(BM_Frame_Log)->ArgName("bytes")->Arg(0)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

// For comparison, the log shown as the panel did before: the whole text
// copied and its lone CRs replaced every frame, in a read-only text field
// that lays out the whole of it.
void BM_Reference_LogInTextField(benchmark::State& state) {
  oak::bench::HeadlessContext h;
  oak::ui::configure_fonts(ImGui::GetIO());
  const oak::LogCell output(build_log(static_cast<std::size_t>(state.range(0))));
  const auto frame = [&] {
    oak::bench::build_atlas();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 500));
    ImGui::SetNextWindowSize(ImVec2(1280, 300));
    ImGui::Begin("log_field");
    std::string log = output.get();
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i] == '\r' && (i + 1 == log.size() || log[i + 1] != '\n')) log[i] = '\n';
    ImGui::InputTextMultiline("##output", log.data(), log.size() + 1, ImVec2(1200, 280),
                              ImGuiInputTextFlags_ReadOnly);
    ImGui::End();
    ImGui::Render();
  };
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_Reference_LogInTextField)->ArgName("bytes")->Arg(0)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

// Frames that each take in one more piece of a streamed answer, as the
// model server's pieces arrive, on top of `range(0)` bytes of log.
void BM_Frame_LogStreaming(benchmark::State& state) {
  Window w(nullptr, false, build_log(static_cast<std::size_t>(state.range(0))));
  const std::string piece = "let x = gpio.pin22.into_push_pull_output();\r    ";
  for (auto _ : state) {
    w.app.output.append(piece);
    w.frame();
  }
}
BENCHMARK(BM_Frame_LogStreaming)->ArgName("bytes")->Arg(0)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The completion popup is drawn in the frame that takes the server's
// answer: the answer waits in the queue, one frame runs, and the popup must
// be in it. The frame's time is measured beside a frame without an answer.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "lsp/server_choice.hpp"
#include "support/headless_imgui.hpp"
#include "support/rust_source.hpp"
#include "ui/fonts.hpp"

namespace {

namespace fs = std::filesystem;

struct Window {
  explicit Window(int items) {
    dir = fs::temp_directory_path() / ("oakbench_completion_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "src");
    std::ofstream(dir / "Cargo.toml") << "[package]\nname = \"fw\"\n";
    std::string text = oak::bench::rust_file(10'000);
    text += "fn tail() {\n    bl\n}\n";
    std::ofstream(dir / "src/main.rs") << text;
    oak::ui::configure_fonts(ImGui::GetIO());
    app.language_servers.set_command(oak::lsp::Language::rust,
                                     {OAKBENCH_LSP_SERVER, {"--completion-items", std::to_string(items)}, {}, {}});
    app.open_folders.set({dir});
    app.documents.open_tabs.push_back(oak::Tab{dir / "src/main.rs", text});
    app.documents.active_tab = 0;
    for (int i = 0; i < 3; ++i) frame();
    while (!app.language_servers.server_for(tab().path) ||
           app.language_servers.servers().front()->state() != oak::lsp::Server::State::running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    model().set_caret(tab().text.rfind("bl") + 2, false);
    frame();
  }
  ~Window() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  oak::Tab& tab() { return app.documents.open_tabs[0]; }
  oak::editor::EditorModel& model() { return app.documents.editors.for_tab(tab()).model; }
  void frame() {
    app.update(gui, oak::FrameHandle{oak::bench::build_atlas});
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  bool popup_drawn() const {
    const ImGuiWindow* w = ImGui::FindWindowByName("##completion");
    return w && w->Active;
  }
  // Asks and waits until the answer is in the queue, not yet taken.
  void ask() {
    app.assist.close_completion();
    frame();
    app.assist.complete(app.language_servers, tab(), model());
    while (app.gui_queue.empty()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  fs::path dir;
  oak::bench::HeadlessContext h;
  oak::MyApp app;
  std::shared_ptr<oak::GuiContext> gui = std::make_shared<oak::GuiContext>();
};

// The frame that takes an answer of range(0) + 2 items; "drawn" is the share
// of those frames that already show the popup (1 when each does).
void BM_CompletionAnswerFrame(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  std::int64_t drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.ask();
    state.ResumeTiming();
    w.frame();
    state.PauseTiming();
    drawn += w.popup_drawn() ? 1 : 0;
    state.ResumeTiming();
  }
  state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CompletionAnswerFrame)->ArgName("items")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same editor's frame with no answer waiting and no popup.
void BM_EditorFrameWithoutPopup(benchmark::State& state) {
  Window w(0);
  w.app.assist.close_completion();
  for (auto _ : state) w.frame();
}
BENCHMARK(BM_EditorFrameWithoutPopup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

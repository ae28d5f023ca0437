// The code editor with a 10,000-line Rust file: idle frames and the cost of
// one keystroke (edit plus re-highlight); opening a 30 MB file; typing on a
// very long line.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/headless_imgui.hpp"
#include "support/headless_window.hpp"
#include "support/rust_source.hpp"

#include "app/my_app.hpp"
#include "editor/editor_model.hpp"
#include "editor/highlight_layouter.hpp"
#include "editor/tab_editor.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"
#include "ui/fonts.hpp"
#include "workspace/open_file.hpp"

namespace {

using oak::bench::HeadlessContext;
using oak::bench::build_atlas;
using oak::bench::rust_file;

// A whole frame of the window with the file open in the active tab and
// nothing happening.
void BM_IdleFrame_10kLineFile(benchmark::State& state) {
  oak::bench::HeadlessWindow w;
  w.open("/project/src/main.rs", rust_file(10000));
  w.draw(2);
  for (auto _ : state) w.draw();
}
BENCHMARK(BM_IdleFrame_10kLineFile)->Unit(benchmark::kMicrosecond);

// The file in an editor model, coloured once.
struct OpenFile {
  std::shared_ptr<const oak::hl::SyntaxSet> syntax_set = oak::hl::SyntaxSet::load_builtin();
  std::shared_ptr<const oak::hl::Theme> theme = oak::hl::Theme::load_builtin("base16-ocean.dark");
  std::string text = rust_file(10000);
  oak::editor::EditorModel model;
  oak::editor::HighlightLayouter layouter{syntax_set, theme, oak::editor::editor_grammar(*syntax_set, "main.rs")};

  OpenFile() {
    model.bind(text);
    layouter.layout(text, model.version());
  }
  std::size_t relayout() {
    benchmark::DoNotOptimize(layouter.layout(text, model.version()));
    return layouter.rehighlighted();
  }
};

// One typed character in the middle of the file, then the colouring brought
// up to date; each iteration types and deletes, so counts two keystrokes.
void BM_Keystroke_10kLineFile(benchmark::State& state) {
  OpenFile file;
  file.model.set_caret(file.model.offset_at(5000, 8), false);
  std::size_t rehighlighted = 0;
  for (auto _ : state) {
    file.model.type_text("x");
    rehighlighted += file.relayout();
    file.model.backspace();
    rehighlighted += file.relayout();
  }
  state.counters["lines_rehighlighted_per_key"] =
      benchmark::Counter(static_cast<double>(rehighlighted) / 2, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Keystroke_10kLineFile)->Unit(benchmark::kMicrosecond);

// Opening a comment at the top: everything below changes colour, the worst
// case of one keystroke.
void BM_Keystroke_OpensBlockComment(benchmark::State& state) {
  OpenFile file;
  file.model.set_caret(0, false);
  for (auto _ : state) {
    file.model.type_text("/*");
    file.relayout();
    file.model.undo();
    file.relayout();
  }
}
BENCHMARK(BM_Keystroke_OpensBlockComment)->Unit(benchmark::kMillisecond);

// A 30 MB source file from the tree to pixels: read and checked as text,
// put in a tab, and the first two frames of the window drawn.
void BM_Open30MBFile(benchmark::State& state) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "oakbench_bench_30mb.rs";
  {
    std::string text = rust_file(10000);
    std::string big;
    while (big.size() < 30'000'000) big += text;
    std::ofstream(file, std::ios::binary) << big;
  }
  HeadlessContext h;
  oak::ui::configure_fonts(ImGui::GetIO());
  const auto gui = std::make_shared<oak::GuiContext>();
  const oak::FrameHandle frame{build_atlas};
  for (auto _ : state) {
    oak::MyApp app;
    if (!oak::workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file, 32u << 20))
      state.SkipWithError("the file did not open");
    app.update(gui, frame);
    app.update(gui, frame);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_Open30MBFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening a 100,000-line file, then typing near its top: the longest single
// frame of each (the window must never freeze), and how many frames the
// colouring of the whole file took.
void BM_LongestFrame_100kLineFile(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "oakbench_bench_100k.rs";
  std::ofstream(file, std::ios::binary) << rust_file(100'000);
  HeadlessContext h;
  oak::ui::configure_fonts(ImGui::GetIO());
  const auto gui = std::make_shared<oak::GuiContext>();
  const oak::FrameHandle frame{build_atlas};
  double open_ms = 0, typing_ms = 0, frames = 0;
  for (auto _ : state) {
    oak::MyApp app;
    app.update(gui, frame);
    const auto timed = [&] {
      const auto t0 = Clock::now();
      app.update(gui, frame);
      return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    (void)gui->take_repaint_request();
    const auto t0 = Clock::now();
    if (!oak::workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file, 32u << 20))
      state.SkipWithError("the file did not open");
    double longest = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() + timed();
    oak::editor::TabEditor* ed = &app.documents.editors.for_tab(app.documents.open_tabs.at(0));
    int n = 1;
    // The window draws on while the editor asks for frames (colouring in slices).
    for (; gui->take_repaint_request() && n < 10'000; ++n) longest = std::max(longest, timed());
    open_ms = std::max(open_ms, longest);
    frames = n;
    longest = 0;
    ed->model.set_caret(ed->model.offset_at(10, 4), false);
    for (int key = 0; key < 20; ++key) {
      ed->model.type_text("x");
      longest = std::max(longest, timed());
    }
    typing_ms = std::max(typing_ms, longest);
  }
  state.counters["longest_open_frame_ms"] = open_ms;
  state.counters["longest_typing_frame_ms"] = typing_ms;
  state.counters["frames_to_colour_all"] = frames;
  std::filesystem::remove(file);
}
BENCHMARK(BM_LongestFrame_100kLineFile)->Unit(benchmark::kMillisecond)->Iterations(2);

// Typing on one 40 KB line of nested generics, where a highlighter without
// a limit per line spends its time.
void BM_Keystroke_40KBLine(benchmark::State& state) {
  OpenFile file;
  std::string line = "let v: ";
  while (line.size() < 40'000) line += "Vec<";
  file.text = line + "\n" + rust_file(100);
  file.model.bind(file.text);
  file.relayout();
  file.model.set_caret(20'000, false);
  for (auto _ : state) {
    file.model.type_text("x");
    file.relayout();
    file.model.backspace();
    file.relayout();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Keystroke_40KBLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

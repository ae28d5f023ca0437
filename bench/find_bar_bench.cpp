// The find bar over a 10,000-line Rust file: a frame with the bar open and
// nothing changing (the matches must not be searched again), a frame after
// each typed character of the query, and Replace All with its undo.
// Goals: an idle frame costs about what it costs without the bar; a typed
// character and Replace All stay under 16 ms, one frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "support/headless_imgui.hpp"
#include "support/headless_window.hpp"
#include "support/rust_source.hpp"

#include "app/my_app.hpp"
#include "editor/editor_model.hpp"
#include "editor/find_session.hpp"
#include "editor/tab_editor.hpp"

namespace {

using oak::bench::rust_file;

struct WindowWithFindBar : oak::bench::HeadlessWindow {
  explicit WindowWithFindBar(const char* query) {
    open("/project/src/main.rs", rust_file(10000));
    app.documents.find_bar.request = oak::editor::FindSession::Request::find;
    app.documents.find_bar.query = query;
    draw(2);
  }
  std::size_t matches() { return app.documents.editors.for_tab(app.documents.open_tabs[0]).find_matches.matches().size(); }
};

// "count" is on a third of the lines: thousands of matches, about forty in view.
void BM_IdleFrame_FindBarOpen_10kLines(benchmark::State& state) {
  WindowWithFindBar w("count");
  for (auto _ : state) w.draw();
  state.counters["matches"] = static_cast<double>(w.matches());
}
BENCHMARK(BM_IdleFrame_FindBarOpen_10kLines)->Unit(benchmark::kMicrosecond);

// The query changes every frame, as while typing: one search per frame.
void BM_TypedCharacter_FindBarOpen_10kLines(benchmark::State& state) {
  WindowWithFindBar w("coun");
  for (auto _ : state) {
    w.app.documents.find_bar.query = w.app.documents.find_bar.query == "coun" ? "count" : "coun";
    w.draw();
  }
  state.counters["matches"] = static_cast<double>(w.matches());
}
BENCHMARK(BM_TypedCharacter_FindBarOpen_10kLines)->Unit(benchmark::kMillisecond);

// Replace All of every "count" and its undo: two edits of the whole file.
void BM_ReplaceAllAndUndo_10kLines(benchmark::State& state) {
  std::string text = rust_file(10000);
  oak::editor::EditorModel model;
  model.bind(text);
  const auto matches = oak::editor::find_all(text, "count", {.match_case = true});
  for (auto _ : state) {
    const auto replaced = oak::editor::replace_every_match(model, matches, "counter");
    if (!replaced) state.SkipWithError("the matches did not fit");
    model.undo();
  }
  state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_ReplaceAllAndUndo_10kLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

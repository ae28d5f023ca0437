// The language-server client: a keystroke's whole frame in a 10,000-line
// file with a busy server attached (one that floods progress and log
// messages and publishes after every change) beside the same without one;
// the bytes sent to the server per keystroke; and decoding a 5 MB message.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <thread>

#include "support/headless_imgui.hpp"
#include "support/headless_window.hpp"
#include "support/rust_source.hpp"

#include "app/my_app.hpp"
#include "editor/tab_editor.hpp"
#include "lsp/completion.hpp"
#include "lsp/framing.hpp"
#include "lsp/message.hpp"
#include "lsp/server.hpp"

namespace {

using oak::bench::rust_file;

oak::ProcessCommand scripted(std::vector<std::string> args) {
  return {OAKBENCH_LSP_SERVER, std::move(args), {}, {}};
}

// Arg 0: no server; 1: the flooding server attached to the tab.
void BM_KeyToPixels_10kLineFile(benchmark::State& state) {
  const bool with_server = state.range(0) == 1;
  oak::bench::HeadlessWindow w;
  oak::MyApp& app = w.app;
  if (with_server)
    app.language_servers.set_command(oak::lsp::Language::rust, scripted({"--flood"}));
  else
    app.language_servers.configure({.enabled = false});
  w.open("/tmp/oakbench_lsp_bench/src/main.rs", rust_file(10000));
  w.draw(2);
  if (with_server) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app.language_servers.progress().empty() && std::chrono::steady_clock::now() < deadline) {
      w.draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (app.language_servers.progress().empty()) state.SkipWithError("the server never got busy");
  }
  oak::editor::TabEditor& ed = app.documents.editors.for_tab(app.documents.open_tabs[0]);
  ed.model.set_caret(ed.model.offset_at(5000, 4), false);
  for (auto _ : state) {
    ed.model.type_text("x");
    w.draw();
  }
}
BENCHMARK(BM_KeyToPixels_10kLineFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BytesSentPerKeystroke_10kLineFile(benchmark::State& state) {
  oak::RunQueue queue;
  oak::LogCell log;
  oak::lsp::ServerConfig config;
  config.name = "scripted";
  config.command = scripted({});
  config.root = "/tmp";
  auto server = std::make_shared<oak::lsp::Server>(config, queue, log);
  std::string text = rust_file(10000);
  server->open_document("/tmp/oakbench_lsp_bench.rs", "rust", text);
  server->start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server->state() != oak::lsp::Server::State::running && std::chrono::steady_clock::now() < deadline) {
    queue.run();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (server->state() != oak::lsp::Server::State::running) state.SkipWithError("the server did not start");
  const std::uint64_t before = server->bytes_sent();
  std::size_t at = text.size() / 2;
  std::int64_t keys = 0;
  for (auto _ : state) {
    text.insert(at++, 1, 'x');
    server->change_document("/tmp/oakbench_lsp_bench.rs", text);
    ++keys;
    queue.run();
  }
  // Written by the writer thread: wait until it has sent everything.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  state.counters["bytes_per_key"] = static_cast<double>(server->bytes_sent() - before) / static_cast<double>(keys);
  server->shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(2));
}
BENCHMARK(BM_BytesSentPerKeystroke_10kLineFile)->Unit(benchmark::kMicrosecond);

// A completion list of about 5 MB, framed.
const std::string& completion_stream() {
  static const std::string stream = [] {
    oak::lsp::Json items = oak::lsp::Json::array();
    std::string body;
    for (int i = 0; body.size() < 5u << 20; ++i) {
      for (int k = 0; k < 1000; ++k, ++i)
        items.push_back({{"label", "symbol_" + std::to_string(i)},
                         {"kind", 3},
                         {"detail", "fn symbol_" + std::to_string(i) + "(led: &mut Led, period: u32) -> Result<(), Error>"},
                         {"textEdit", {{"range", {{"start", {{"line", 10}, {"character", 4}}},
                                                  {"end", {{"line", 10}, {"character", 7}}}}},
                                       {"newText", "symbol_" + std::to_string(i)}}}});
      body = oak::lsp::encode_response(7, {{"isIncomplete", false}, {"items", items}});
    }
    return oak::lsp::frame(body);
  }();
  return stream;
}

// Fed in 64 KiB pieces as a pipe delivers it, cut and decoded; with Arg(1)
// the items are also read into the completion list the popup shows.
void BM_Decode5MBMessage(benchmark::State& state) {
  const std::string& stream = completion_stream();
  const bool to_list = state.range(0) == 1;
  for (auto _ : state) {
    std::size_t decoded = 0;
    oak::lsp::FrameReader reader(
        [&](std::string&& message) {
          auto m = oak::lsp::decode_message(message);
          if (!m.ok()) return;
          decoded += to_list ? oak::lsp::parse_completion(m->result).items.size() : m->result["items"].size();
        },
        [](std::string&&) {});
    for (std::size_t at = 0; at < stream.size(); at += 65536) reader.feed(std::string_view(stream).substr(at, 65536));
    if (decoded == 0) state.SkipWithError("nothing decoded");
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["message_mb"] = static_cast<double>(stream.size()) / (1 << 20);
}
BENCHMARK(BM_Decode5MBMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: the same body read into a tree of its own.
void BM_Decode5MBMessage_OwnTree(benchmark::State& state) {
  const std::string& stream = completion_stream();
  const std::string_view body = std::string_view(stream).substr(stream.find("\r\n\r\n") + 4);
  for (auto _ : state) {
    const oak::lsp::Json j = oak::lsp::Json::parse(body);
    benchmark::DoNotOptimize(j["result"]["items"].size());
  }
}
BENCHMARK(BM_Decode5MBMessage_OwnTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

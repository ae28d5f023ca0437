/*
 * Runs the language client end to end, mostly against a scripted server program whose arguments
 * choose how it behaves, and in the last test against a real clangd. The tests change the
 * fixture's tabs and call sync(), which hands the new state to the client; answers come back
 * through a RunQueue that pump() empties. What the server received is read from a record file,
 * what the client made of it from its log and state. A server command has to be set before the
 * first open(), because opening already syncs.
 */
#include "lsp/server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "build/build_result.hpp"
#include "lsp/client.hpp"
#include "lsp/server_choice.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak::lsp {
namespace {

using testing::TempDir;
using testing::write_file;

// Runs what the servers queued, as the window does each frame, until `done`.
bool pump(RunQueue& queue, const std::function<bool()>& done,
          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  // The queue runs before each check, so done() sees the results of the same round. Callbacks run
  // inside this call too, which is why the tests can let them write to plain local variables.
  return testing::wait_until(
      [&] {
        queue.run();
        return done();
      },
      timeout);
}

// Reads the whole record anew on each call. A file the server has not created yet gives an empty
// list, so a test may poll from the start.
std::vector<Json> recorded(const std::filesystem::path& file) {
  std::vector<Json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
  return out;
}

std::vector<Json> recorded_of(const std::filesystem::path& file, const std::string& method) {
  std::vector<Json> out;
  for (Json& m : recorded(file))
    if (m.value("method", "") == method) out.push_back(std::move(m));
  return out;
}

ProcessCommand scripted(std::vector<std::string> args) { return {OAKBENCH_LSP_SERVER, std::move(args), {}, {}}; }

std::uint64_t mark_of(const Tab& tab) { return std::hash<std::string>()(tab.text); }

// Members are destroyed in reverse order, so the client goes before the queue it was built with
// and before the directory its server works in. Keep the client declared after both.
struct Fixture {
  TempDir dir;
  RunQueue queue;
  Client client{queue};
  std::vector<Tab> tabs;

  void sync() { client.sync(tabs, {dir.path()}, mark_of); }
  std::string log() const { return client.log().get(); }
  // Null until a sync has created a server; with more than one it gives the first. Tests that use
  // it without a check do so only after open().
  std::shared_ptr<Server> server() { return client.servers().empty() ? nullptr : client.servers().front(); }
  bool running() { return server() && server()->state() == Server::State::running; }
  // The file is written before the tab exists, so the server finds it on disk at the sync. The
  // reference points into the vector and a second open() may move it; the tests index tabs
  // instead.
  Tab& open(const std::string& rel, std::string text) {
    write_file(dir / rel, text);
    tabs.push_back(Tab{dir / rel, std::move(text)});
    sync();
    return tabs.back();
  }
};

TEST(Server, BoardProjectGetsTheTargetInInitializeAndConfiguration) {
  Fixture f;
  write_file(f.dir / "fw/Cargo.toml", "[package]\nname = \"fw\"\n");
  write_file(f.dir / "fw/.cargo/config.toml", "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\n");
  const auto record = f.dir / "record.jsonl";
  f.client.set_command(Language::rust, scripted({"--record", record.string(), "--ask-configuration"}));
  f.open("fw/src/main.rs", "#![no_std]\nfn main() {}\n");
  // A plain start records initialize, initialized and didOpen; the answer to the server's
  // configuration question makes the fourth.
  ASSERT_TRUE(pump(f.queue, [&] { return recorded(record).size() >= 4; })) << f.log();

  const Json expected = Json::parse(
      R"({"cargo":{"target":"riscv64imac-unknown-none-elf","allTargets":false},"check":{"allTargets":false}})");
  const auto init = recorded_of(record, "initialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]["params"]["initializationOptions"], expected);
  EXPECT_EQ(init[0]["params"]["rootUri"], path_to_uri(f.dir / "fw"));
  EXPECT_EQ(init[0]["params"]["capabilities"]["general"]["positionEncodings"][0], "utf-8");
  // The answer to its workspace/configuration request carries the same.
  Json answer;
  // The null default makes messages without an id compare unequal, and takes ids of any JSON type
  // without throwing. Asking for a result as well picks the answer, not a request with the same
  // id.
  for (const Json& m : recorded(record))
    if (m.value("id", Json()) == 7001 && m.contains("result")) answer = m["result"];
  ASSERT_TRUE(answer.is_array()) << f.log();
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0], expected);
  EXPECT_EQ(f.server()->config().name, "rust-analyzer");
}

TEST(Server, AProjectWithoutBoardTargetGetsNoOptions) {
  Fixture f;
  write_file(f.dir / "host/Cargo.toml", "[package]\nname = \"host\"\n");
  const auto record = f.dir / "record.jsonl";
  f.client.set_command(Language::rust, scripted({"--record", record.string()}));
  f.open("host/src/lib.rs", "pub fn f() {}\n");
  ASSERT_TRUE(pump(f.queue, [&] { return !recorded_of(record, "textDocument/didOpen").empty(); })) << f.log();
  EXPECT_FALSE(recorded_of(record, "initialize")[0]["params"].contains("initializationOptions"));
}

struct EditCase {
  const char* encoding;
  std::string before;
  std::size_t pos, removed;
  std::string inserted;
  Json range;  // expected
};

TEST(Server, ChangesSendOnlyTheEditedRangeInTheServersEncoding) {
  // The literal is split because a c straight after \x80 would be read as one more hex digit.
  const std::string line2 = "b\xF0\x9F\x98\x80" "c = 1;\n";  // b😀c
  // The first line takes 7 bytes. Offset 7 + 5 stands before c, behind b (1 byte) and the emoji (4
  // bytes): character 5 in UTF-8, but 1 + 2 = 3 in UTF-16. The last case removes bytes 6 to 14,
  // thus the newline and seven bytes of the second line, which are b, emoji, c and a blank: 1 + 2
  // + 1 + 1 = 5 units.
  const std::vector<EditCase> cases = {
      {"utf-16", "int a;\n" + line2, 7 + 5, 0, "x",
       Json::parse(R"({"start":{"line":1,"character":3},"end":{"line":1,"character":3}})")},
      {"utf-8", "int a;\n" + line2, 7 + 5, 0, "x",
       Json::parse(R"({"start":{"line":1,"character":5},"end":{"line":1,"character":5}})")},
      {"utf-16", "int a;\n" + line2, 4, 1, "\xE2\x82\xAC",
       Json::parse(R"({"start":{"line":0,"character":4},"end":{"line":0,"character":5}})")},
      {"utf-16", "int a;\n" + line2, 6, 8, "",
       Json::parse(R"({"start":{"line":0,"character":6},"end":{"line":1,"character":5}})")},
  };
  for (const EditCase& c : cases) {
    Fixture f;
    const auto record = f.dir / "record.jsonl";
    f.client.set_command(Language::c, scripted({"--record", record.string(), "--encoding", c.encoding}));
    f.open("a.c", c.before);
    ASSERT_TRUE(pump(f.queue, [&] { return f.running(); })) << f.log();
    f.tabs[0].text.replace(c.pos, c.removed, c.inserted);
    f.sync();
    ASSERT_TRUE(pump(f.queue, [&] { return !recorded_of(record, "textDocument/didChange").empty(); })) << f.log();
    const Json change = recorded_of(record, "textDocument/didChange")[0]["params"];
    EXPECT_EQ(change["textDocument"]["version"], 2) << c.encoding;
    ASSERT_EQ(change["contentChanges"].size(), 1u);
    EXPECT_EQ(change["contentChanges"][0]["range"], c.range) << c.encoding << " at " << c.pos;
    EXPECT_EQ(change["contentChanges"][0]["text"], c.inserted);
  }
}

TEST(Server, DiagnosticsFollowEachPublishAndLandOnTheirColumns) {
  Fixture f;
  f.client.set_command(Language::c, scripted({}));
  f.open("a.c", "x \xF0\x9F\x98\x80 ERROR\n");
  const auto path = build::comparable_path(f.dir / "a.c");
  // Looks the file up afresh on each call, since a publish may replace the entry, and gives null
  // before the first one. The key has to be made with comparable_path, as the map's keys are in
  // that form.
  auto one = [&]() -> const FileDiagnostics* {
    const auto& all = f.server()->diagnostics();
    const auto it = all.find(path);
    return it == all.end() ? nullptr : &it->second;
  };
  ASSERT_TRUE(pump(f.queue, [&] { return one() && one()->items.size() == 1; })) << f.log();
  const build::Diagnostic& d = one()->items[0];
  EXPECT_EQ(d.line, 1);
  EXPECT_EQ(d.column, 5);  // x, blank, 😀, blank: the fifth character
  EXPECT_EQ(d.end_column, 10);
  EXPECT_EQ(d.source, "clangd");  // the server's name, whatever part of it spoke
  EXPECT_EQ(d.message, "found ERROR");
  // A later publish replaces the earlier one.
  f.tabs[0].text = "fine\nERROR ERROR\n";
  f.sync();
  ASSERT_TRUE(pump(f.queue, [&] { return one()->items.size() == 2; })) << f.log();
  EXPECT_EQ(one()->items[1].line, 2);
  EXPECT_EQ(one()->items[1].column, 7);
  f.tabs[0].text = "fine\n";
  f.sync();
  // An empty publish has to leave the entry in place with no items; one() is dereferenced without
  // a check here.
  ASSERT_TRUE(pump(f.queue, [&] { return one()->items.empty(); })) << f.log();
}

TEST(Server, CrashIsRestartedThreeTimesThenReported) {
  Fixture f;
  f.client.set_command(Language::c, scripted({"--crash", "101"}));
  f.open("a.c", "int a;\n");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pump(
      f.queue,
      [&] {
        f.sync();  // ticks the restart timers
        return f.server()->state() == Server::State::failed;
      },
      std::chrono::seconds(30)))
      << f.log();
  // Back-off of 1, 2 and 4 seconds between the four runs.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
  EXPECT_EQ(f.server()->trouble(), "⚠️ clangd stopped (exit 101)");
  const std::string log = f.log();
  std::size_t starts = 0;
  // Steps one character past each hit so that the next find goes on behind it.
  for (std::size_t at = 0; (at = log.find("lsp_server: started", at)) != std::string::npos; ++at) ++starts;
  EXPECT_EQ(starts, 4u) << log;
  // Restart by hand: a fresh count.
  f.server()->restart();
  // No pump lies between, so restart() itself has to set the state and clear the old trouble.
  EXPECT_EQ(f.server()->state(), Server::State::starting);
  EXPECT_EQ(f.server()->trouble(), "");
}

// p and q are two Cargo projects, yet comparing the whole log shows that the message comes once
// and that nothing else is logged. There is no pump: the failed start is known by the time open()
// returns.
TEST(Server, MissingProgramIsSaidOnceWithWhatToInstall) {
  Fixture f;
  f.client.set_command(Language::rust, {"/nonexistent/rust-analyzer", {}, {}, {}});
  write_file(f.dir / "p/Cargo.toml", "");
  write_file(f.dir / "q/Cargo.toml", "");
  f.open("p/src/main.rs", "fn main() {}\n");
  f.open("q/src/main.rs", "fn main() {}\n");
  EXPECT_EQ(f.server()->trouble(), "⚠️ rust-analyzer is not installed: run rustup component add rust-analyzer");
  const std::string log = f.log();
  EXPECT_EQ(log, "[rust-analyzer] ⚠️ rust-analyzer is not installed: run rustup component add rust-analyzer\n");
  // A request on such a file gets no ticket.
  EXPECT_FALSE(f.client.request(f.dir / "p/src/main.rs", "textDocument/hover", Json::object(), nullptr));
}

// Here the program exists and starts, so the missing component shows only once it has exited, and
// the test must pump for it. Exit code 1 with this error text has to be told from a crash.
TEST(Server, RustupProxyWithoutItsComponentCountsAsNotInstalled) {
  Fixture f;
  const auto proxy = f.dir / "bin/rust-analyzer";
  write_file(proxy,
             "#!/bin/sh\necho \"error: Unknown binary 'rust-analyzer' in official toolchain 'stable'.\" >&2\nexit 1\n");
  std::filesystem::permissions(proxy, std::filesystem::perms::owner_all);
  f.client.set_command(Language::rust, {proxy.string(), {}, {}, {}});
  write_file(f.dir / "Cargo.toml", "");
  f.open("src/main.rs", "fn main() {}\n");
  ASSERT_TRUE(pump(f.queue, [&] { return f.server()->state() == Server::State::not_installed; })) << f.log();
  EXPECT_EQ(f.server()->trouble(), "⚠️ rust-analyzer is not installed: run rustup component add rust-analyzer");
  // Not taken for a crash: no restart comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The wait outlasts the first back-off of 1 second, so a restart that was planned would be begun
  // by this sync.
  f.sync();
  f.queue.run();
  EXPECT_EQ(f.server()->state(), Server::State::not_installed);
}

TEST(Server, SilentServerNeverHoldsTheCallerAndIsKilledAtShutdown) {
  Fixture f;
  f.client.set_command(Language::c, scripted({"--silent", "--ignore-shutdown"}));
  f.open("a.c", "int a;\n");
  bool answered = false;
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    f.tabs[0].text += "x";
    f.sync();
    f.client.request(f.tabs[0].path, "textDocument/hover", Json::object(), [&](Result<JsonView>) { answered = true; });
    f.queue.run();
  }
  // 200 rounds in 500 ms leave 2.5 ms each, too little for the calls to wait on the server.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(f.server()->state(), Server::State::starting);
  const auto stop_at = std::chrono::steady_clock::now();
  f.client.shutdown();
  const auto took = std::chrono::steady_clock::now() - stop_at;
  // The server ignores the request to shut down, so shutdown() waits out its grace time of about 2
  // seconds before killing it.
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(3500));
  f.queue.run();
  EXPECT_TRUE(answered);  // with "stopped", not left hanging
}

TEST(Server, ShutdownAsksPolitelyFirst) {
  Fixture f;
  const auto record = f.dir / "record.jsonl";
  f.client.set_command(Language::c, scripted({"--record", record.string()}));
  f.open("a.c", "int a;\n");
  ASSERT_TRUE(pump(f.queue, [&] { return f.running(); })) << f.log();
  const auto stop_at = std::chrono::steady_clock::now();
  f.client.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - stop_at, std::chrono::seconds(1));
  // The record is read at once, with no pump: when shutdown() returns, the server must already
  // have had both messages, exit as the very last.
  const auto all = recorded(record);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2].value("method", ""), "shutdown");
  EXPECT_EQ(all.back().value("method", ""), "exit");
}

TEST(Server, MalformedFramesAreLoggedAndReadingGoesOn) {
  Fixture f;
  f.client.set_command(Language::c, scripted({"--malformed"}));
  f.open("a.c", "int a;\n");
  ASSERT_TRUE(pump(f.queue, [&] { return f.log().find("still reading") != std::string::npos; })) << f.log();
  const std::string log = f.log();
  for (const char* said : {"Ignored a message: Invalid JSON", "Dropped a header without Content-Length",
                           "unreadable Content-Length", "Skipped a message of 70000000 bytes",
                           "Ignored a response to unknown id 4242", "Ignored an unknown notification custom/unknown",
                           "Answered an unknown request custom/unknownRequest"})
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
  // Still in step: a request is answered.
  std::optional<Json> hover;
  // The view is turned into a Json inside the callback so that the result outlives it. An error is
  // stored too, which ends the wait at once instead of letting it time out.
  f.client.request(f.tabs[0].path, "textDocument/hover",
                   {{"textDocument", Client::text_document(f.tabs[0].path)}, {"position", to_json(Position{0, 4})}},
                   [&](Result<JsonView> r) { hover = r.ok() ? r->to_json() : Json("error"); });
  ASSERT_TRUE(pump(f.queue, [&] { return hover.has_value(); })) << f.log();
  EXPECT_EQ((*hover)["contents"], "hover 0:4");
}

TEST(Server, ProgressAndShownMessages) {
  Fixture f;
  f.client.set_command(Language::rust, scripted({"--progress", "--show-message", "Cargo.toml has an error"}));
  write_file(f.dir / "Cargo.toml", "");
  f.open("src/main.rs", "fn main() {}\n");
  ASSERT_TRUE(pump(f.queue, [&] { return !f.client.progress().empty() && f.server()->shown_messages() == 1; }))
      << f.log();
  EXPECT_EQ(f.client.progress(), "⏳ rust-analyzer: indexing 45 %");
  EXPECT_NE(f.log().find("[rust-analyzer] 📣 warning: Cargo.toml has an error"), std::string::npos) << f.log();
  EXPECT_NE(f.log().find("[rust-analyzer] lsp_server: started"), std::string::npos) << f.log();
}

TEST(Server, CancelledRequestIsNeverAnsweredAndTheServerIsTold) {
  Fixture f;
  const auto record = f.dir / "record.jsonl";
  f.client.set_command(Language::c, scripted({"--record", record.string()}));
  f.open("a.c", "int a;\n");
  int answers = 0;
  const Json params = {{"textDocument", Client::text_document(f.tabs[0].path)}, {"position", to_json(Position{0, 1})}};
  const Ticket stale = f.client.request(f.tabs[0].path, "textDocument/hover", params, [&](Result<JsonView>) { ++answers; });
  ASSERT_TRUE(stale);
  f.client.cancel(stale);
  bool fresh = false;
  // The second request has the same parameters. Once it is answered, the earlier one has had its
  // chance, so a count still at zero shows that its callback was dropped.
  f.client.request(f.tabs[0].path, "textDocument/hover", params, [&](Result<JsonView>) { fresh = true; });
  ASSERT_TRUE(pump(f.queue, [&] { return fresh; })) << f.log();
  EXPECT_EQ(answers, 0);
  const auto cancels = recorded_of(record, "$/cancelRequest");
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0]["params"]["id"], stale.id);
  EXPECT_EQ(f.log().find("unknown id"), std::string::npos) << f.log();
}

TEST(Server, SaveAndCloseAreSent) {
  Fixture f;
  const auto record = f.dir / "record.jsonl";
  f.client.set_command(Language::c, scripted({"--record", record.string()}));
  f.open("a.c", "int a;\n");
  ASSERT_TRUE(pump(f.queue, [&] { return f.running(); })) << f.log();
  f.tabs[0].text = "int b;\n";
  // Text and saved mark change before a single sync, which must then send didChange before
  // didSave, so that the server knows the text that was saved.
  f.tabs[0].mark_saved();
  f.sync();
  f.tabs.clear();
  f.sync();
  ASSERT_TRUE(pump(f.queue, [&] { return !recorded_of(record, "textDocument/didClose").empty(); })) << f.log();
  std::vector<std::string> order;
  // The whole record is compared, so an extra or repeated message fails too.
  for (const Json& m : recorded(record)) order.push_back(m.value("method", ""));
  const std::vector<std::string> expected = {"initialize", "initialized", "textDocument/didOpen",
                                             "textDocument/didChange", "textDocument/didSave", "textDocument/didClose"};
  EXPECT_EQ(order, expected);
}

TEST(Clangd, UndeclaredIdentifierIsPublishedWithoutAnyBuild) {
  if (!find_on_path("clangd") && !find_on_path("clangd-14")) GTEST_SKIP() << "clangd is not installed";
  Fixture f;
  write_file(f.dir / "util.h", "int twice(int x);\n");
  // No command is set, so the client finds clangd itself. util.c is opened first, which makes
  // main.c tabs[1] below.
  f.open("util.c", "#include \"util.h\"\nint twice(int x) { return 2 * x; }\n");
  f.open("main.c", "#include \"util.h\"\nint main(void) {\n  return twice(undeclared_thing);\n}\n");
  const auto path = build::comparable_path(f.dir / "main.c");
  const build::Diagnostic* found = nullptr;
  ASSERT_TRUE(pump(
      f.queue,
      [&] {
        for (const auto& [file, diags] : f.client.diagnostics())
          if (file == path && !diags->items.empty()) found = &diags->items[0];
        return found != nullptr;
      },
      std::chrono::seconds(60)))
      << f.log();
  EXPECT_EQ(found->source, "clangd");
  EXPECT_EQ(found->severity, build::Severity::error);
  EXPECT_NE(found->message.find("undeclared_thing"), std::string::npos) << found->message;
  EXPECT_EQ(found->line, 3);
  // Two blanks, "return " and "twice(" are 2 + 7 + 6 = 15 characters, so the name starts at column
  // 16.
  EXPECT_EQ(found->column, 16);
  EXPECT_EQ(f.server()->encoding(), Encoding::utf8);
  // Fixing it as typed clears it.
  f.tabs[1].text = "#include \"util.h\"\nint main(void) {\n  return twice(1);\n}\n";
  f.sync();
  ASSERT_TRUE(pump(
      f.queue,
      [&] {
        for (const auto& [file, diags] : f.client.diagnostics())
          if (file == path) return diags->items.empty();
        return false;
      },
      std::chrono::seconds(60)))
      << f.log();
}

}  // namespace
}  // namespace oak::lsp

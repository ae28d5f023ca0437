// Stopping a generation, and taking one back, through the real frame.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/my_app.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::ModelServer;
using testing::read_file;
using testing::write_file;

constexpr char kRun[] = "▶ Run";
// Lines end in a newline and the code sits between fences, so the text the tests expect on disk
// must first be cut out of the answer.
const std::string kAnswer = "Here:\n```rust\nfn main() {\n    println!(\"new\");\n}\n```\n";
// No newline follows the closing brace, unlike kOld. The tests compare file and tab with this text
// exactly, so a newline added here or by the writer would fail them.
const std::string kCode = "fn main() {\n    println!(\"new\");\n}";
const std::string kOld = "fn main() {\n    println!(\"old\");\n}\n";

class GenerationControl : public ::testing::Test {
 protected:
  // The server must already run, since its URL goes into the settings before the application is
  // built. The harness comes last because it draws the application it is given.
  void open_app(const ModelServer& server) {
    Settings settings;
    settings.model_server_url = server.url();
    settings.model_server_protocol = "openai";
    settings.model = "oakbench-demo";
    // Longer than the one second between the pieces of slow_answer(), so a slow stream does not
    // run into the idle time-out and end for the wrong reason.
    settings.idle_timeout_seconds = 20;
    settings.state_directory = dir / "state";
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    h = std::make_unique<GuiHarness>(*app);
    h->frames(2);
  }

  // The click puts the keyboard in the prompt field, so the typed text and Enter go there and not
  // to an editor clicked earlier.
  void send(const std::string& prompt) {
    h->frames(30);
    h->click("##prompt");
    h->type(prompt);
    h->press(ImGuiKey_Enter);
  }

  // Frames until `done`, at most 20 s.
  bool streaming() { return app->output.get().starts_with("Here"); }

  testing::TempDir dir;
  std::filesystem::path project = dir / "project";
  std::filesystem::path main_rs = project / "src" / "main.rs";
  std::unique_ptr<MyApp> app;
  // Declared after app, so it is destroyed first and does not outlive the application it refers
  // to.
  std::unique_ptr<GuiHarness> h;
};

// Pieces a second apart: without a stop the answer would take a minute.
testing::ModelServerOptions slow_answer() {
  // kAnswer is 53 characters, so 653 in pieces of 10 make 66 pieces. The first one already holds
  // "Here", which is all streaming() looks for, while the closing fence comes with the sixth, some
  // seconds later.
  return {.protocol = "openai", .answer = kAnswer + std::string(600, '.'), .piece_size = 10, .piece_delay_ms = 1000};
}

TEST_F(GenerationControl, StopInTheRunMenuEndsAGenerationMidStream) {
  ModelServer server(slow_answer());
  open_app(server);
  write_file(main_rs, kOld);
  testing::MenuDriver menus(*h);
  send("slowly please");
  // Waiting for the first piece makes sure that the stop meets a running stream and not a request
  // still on its way.
  ASSERT_TRUE(h->frames_until([&] { return streaming(); }));
  menus.choose(kRun, "⏹ Stop");
  ASSERT_TRUE(h->frames_until([&] { return !app->busy.get(); }));

  EXPECT_TRUE(h->status_shows("⏹ Generation stopped."));
  EXPECT_TRUE(app->output.get().starts_with("Here:")) << "the partial answer stays in the log";
  EXPECT_EQ(read_file(main_rs), kOld);
}

TEST_F(GenerationControl, EscapeStopsAGenerationAfterEnterSentIt) {
  ModelServer server(slow_answer());
  open_app(server);
  write_file(main_rs, kOld);
  send("slowly please");
  ASSERT_TRUE(h->frames_until([&] { return streaming(); }));
  h->press(ImGuiKey_Escape);
  ASSERT_TRUE(h->frames_until([&] { return !app->busy.get(); }));
  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
  // The cut-off answer must not reach the file, which still holds what was written before the
  // prompt.
  EXPECT_EQ(read_file(main_rs), kOld);
}

TEST_F(GenerationControl, EscapeWithoutAGenerationChangesNothing) {
  ModelServer server({.protocol = "openai", .answer = kAnswer});
  open_app(server);
  h->press(ImGuiKey_Escape);
  h->frames(2);
  EXPECT_EQ(app->status.get(), "Idle");
  EXPECT_FALSE(app->busy.get());
}

// The open tab takes the generated code as one edit: Ctrl+Z gives back
// exactly what it held, unsaved typing included; the menu restores the file.
TEST_F(GenerationControl, GeneratedCodeIsOneUndoableEditOfTheOpenTab) {
  ModelServer server({.protocol = "openai", .answer = kAnswer, .piece_size = 16});
  open_app(server);
  write_file(main_rs, kOld);
  // The tab starts with the same text as the file, so the line typed below is the whole difference
  // between them.
  app->documents.open_tabs.push_back(Tab{main_rs, kOld});
  app->documents.active_tab = 0;
  h->frames(2);
  testing::EditorDriver editor(*h);
  editor.click(0, 0);
  h->type("// unsaved");
  h->press(ImGuiKey_Enter);
  const std::string held = app->documents.open_tabs[0].text;
  ASSERT_EQ(held, "// unsaved\n" + kOld);

  send("print new");
  ASSERT_TRUE(h->frames_until([&] { return !app->busy.get(); }));
  EXPECT_EQ(read_file(main_rs), kCode);
  EXPECT_EQ(app->documents.open_tabs[0].text, kCode);

  // Sending the prompt moved the keyboard to the prompt field; this click brings it back, so that
  // Ctrl+Z undoes in the editor.
  editor.click(0, 0);
  h->press(ImGuiKey_Z, true);
  EXPECT_EQ(app->documents.open_tabs[0].text, held);
  h->press(ImGuiKey_Y, true);
  EXPECT_EQ(app->documents.open_tabs[0].text, kCode);

  testing::MenuDriver(*h).choose(kRun, "↩ Restore Previous main.rs");
  // The file goes back to kOld and not to held: the typed line was in the tab, whereas the restore
  // works from what the file contained before the generation.
  EXPECT_EQ(read_file(main_rs), kOld);
  EXPECT_EQ(app->documents.open_tabs[0].text, kOld);
  EXPECT_TRUE(h->status_shows("↩ Restored the previous version of " + path_display(main_rs)));
  editor.click(0, 0);
  h->press(ImGuiKey_Z, true);
  EXPECT_EQ(app->documents.open_tabs[0].text, kCode) << "the restore is undoable too";
}

// Without the stop, the request would wait out its 20 s idle time-out and
// end as failed, not stopped.
TEST_F(GenerationControl, ClosingTheWindowStopsAGenerationThatWaitsOnTheServer) {
  ModelServer server({.protocol = "openai", .answer = kAnswer, .never_answer = true});
  open_app(server);
  send("wait for ever");
  // Once the server has seen the prompt, the request is under way and waits for an answer that
  // does not come.
  ASSERT_TRUE(h->frames_until([&] { return !server.prompts().empty(); }));
  // This copy is still used after app.reset(), when the application's own member is gone.
  const auto generation = app->codegen.generation;
  ASSERT_TRUE(generation);
  ASSERT_FALSE(generation->finished());

  h.reset();
  app.reset();
  // Checked without a wait, so destroying the application must itself bring the generation to its
  // end before it returns.
  ASSERT_TRUE(generation->finished());
  EXPECT_EQ(generation->outcome()->kind, GenerationOutcome::Kind::stopped) << generation->outcome()->status;
}

TEST_F(GenerationControl, ModelPickerListsTheServersModelsAndKeepsTheChoice) {
  ModelServer server({.protocol = "openai", .models = {"oakbench-demo", "tiny-coder"}});
  open_app(server);
  EXPECT_TRUE(h->exists("Protocol: openai"));
  h->click("##model");
  // The names come from the server, so frames run until the list holds them. The second model is
  // picked because the first is already set in open_app().
  ASSERT_TRUE(h->frames_until([&] { return h->exists("tiny-coder"); }));
  h->click("tiny-coder");
  EXPECT_EQ(app->settings.model, "tiny-coder");
}

}  // namespace
}  // namespace oak

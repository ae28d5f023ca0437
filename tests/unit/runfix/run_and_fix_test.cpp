// The Run & Fix loop as the window starts it, against the example model
// server and the machine's own cargo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::ModelServer;
using testing::ModelServerOptions;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Each test starts a model server, then calls start(), which builds the app and begins the loop.
// Tests whose loop really runs call finish() before they look at the results.
class RunAndFix : public ::testing::Test {
 protected:
  void start(const ModelServer& server, const std::string& prompt) {
    Settings settings;
    settings.model_server_url = server.url();
    settings.model_server_protocol = "openai";
    settings.model = "oakbench-demo";
    settings.connect_timeout_seconds = 5;
    settings.idle_timeout_seconds = 20;
    // Nothing creates this folder, so a build that gets as far as looking for the HAL fails on its
    // setup.
    settings.hal_path = dir / "hal";
    app = std::make_unique<MyApp>(settings);
    // The folder and the prompt must be set before run_prompt_and_fix, which takes its work from
    // the app.
    app->open_folders.set({project});
    app->prompt = prompt;
    run_prompt_and_fix(*app, ctx);
  }

  void finish() {
    ASSERT_TRUE(testing::wait_while([this] { return app->busy.get(); }))
        << "the loop did not end; status: " << app->status.get();
    // No window is running to empty the queue, so the work left for the GUI thread is done here,
    // before the test checks its effects.
    app->gui_queue.run();
  }

  // Declared first because the two paths below are built from it. It is also destroyed last, so
  // the folder outlives the app.
  TempDir dir;
  fs::path project = dir / "project";
  fs::path main_rs = project / "src" / "main.rs";
  GuiContextHandle ctx = std::make_shared<GuiContext>();
  std::unique_ptr<MyApp> app;
};

// The answer holds a complete code block but comes with status 500, so the loop must go by the
// failure and not by the text.
TEST_F(RunAndFix, AnAnswerThatEndsBadlyEndsTheLoopBeforeAnyBuild) {
  write_file(main_rs, "fn main() {}\n");
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```", .status = 500});
  start(server, "blink the LED");
  finish();
  EXPECT_TRUE(app->status.get().starts_with("❌ Model server answered 500")) << app->status.get();
  EXPECT_EQ(read_file(main_rs), "fn main() {}\n") << "nothing was written";
  // One prompt only: the failed answer was neither retried nor followed by a request for a fix.
  EXPECT_EQ(server.prompts().size(), 1u);
  EXPECT_EQ(app->output.get().find("cargo"), std::string::npos) << "no build ran: " << app->output.get();
  EXPECT_FALSE(app->run_fix.running());
}

TEST_F(RunAndFix, StopDuringTheGenerationEndsTheLoopAsAGenerationStops) {
  write_file(main_rs, "fn main() {}\n");
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```", .never_answer = true});
  start(server, "blink the LED");
  // Waits until the server holds the prompt, so the stop falls in the middle of the generation and
  // not before it. The server never answers, so the generation cannot end by itself.
  ASSERT_TRUE(testing::wait_until([&] { return server.prompts().size() == 1; }));
  EXPECT_TRUE(generating(*app)) << "Escape and Stop reach the loop";
  EXPECT_TRUE(running_work_can_stop(*app));
  stop_running_work(*app);
  finish();
  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
  EXPECT_EQ(read_file(main_rs), "fn main() {}\n");
}

TEST_F(RunAndFix, ABuildThatFailsForItsSetupEndsTheLoopWithWhatToDoAndAsksNoFix) {
  if (!testing::find_on_path("cargo")) GTEST_SKIP() << "cargo is not on PATH; the real build is not tried";
  write_file(main_rs, "fn main() {}\n");
  // The user's manifest, which the loop leaves alone: its HAL is the setting's, which is not there.
  write_file(project / "Cargo.toml", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n"
                                     "[dependencies]\nriscv-hal = { path = \"" + (dir / "hal").string() + "\" }\n");
  // The program itself is valid Rust, so the failure comes from the setup and not from the code.
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() { let x = 1; }\n```"});
  start(server, "count to three");
  finish();
  const std::string text = "⚠️ The board's HAL is not at " + (dir / "hal").string() + " (setting hal_path)";
  EXPECT_EQ(app->status.get(), text);
  EXPECT_TRUE(app->output.get().ends_with(text + "\n" + text + "\n")) << "the build's log, then the loop's end: "
                                                                      << app->output.get();
  EXPECT_EQ(server.prompts().size(), 1u) << "no fix was asked for";
  ASSERT_NE(app->build.problems.result(), nullptr);
  // This flag sets the failure apart from compile errors, which the model could be asked to fix.
  EXPECT_TRUE(app->build.problems.result()->setup_error);
  EXPECT_FALSE(app->run_fix.running());
  // No tab showed src/main.rs: the round's program opened in one.
  ASSERT_NE(app->documents.active(), nullptr);
  // The editor's text must equal the file on disk, so the tab shows what the round wrote.
  EXPECT_EQ(app->documents.active()->path, main_rs);
  EXPECT_EQ(app->documents.active()->text, read_file(main_rs));
  EXPECT_EQ(build_folder(*app), project);
}

// The prompt names a GPIO pin, so it is diverted to the dialog before the loop begins.
TEST_F(RunAndFix, APromptAboutGpioOpensTheGpioWindowAndSendsNothing) {
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```"});
  start(server, "toggle GPIO pin 5");
  EXPECT_TRUE(app->show_gpio_dialog);
  // "pin 5" in the prompt becomes "pin5", without the space.
  EXPECT_EQ(app->gpio_pin, "pin5") << "the pin the prompt names";
  EXPECT_EQ(app->status.get(), "🔌 GPIO project: choose a name and pin");
  // Checked without finish(): no work was started, so there is nothing to wait for.
  EXPECT_FALSE(app->busy.get());
  EXPECT_TRUE(server.prompts().empty());
}

}  // namespace
}  // namespace oak

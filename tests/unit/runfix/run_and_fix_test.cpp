// The Run & Fix loop as the window starts it, against the example model
// server and the machine's own cargo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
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

class RunAndFix : public ::testing::Test {
 protected:
  void start(const ModelServer& server, const std::string& prompt) {
    Settings settings;
    settings.model_server_url = server.url();
    settings.model_server_protocol = "openai";
    settings.model = "oakbench-demo";
    settings.connect_timeout_seconds = 5;
    settings.idle_timeout_seconds = 20;
    settings.hal_path = dir / "hal";
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    app->prompt = prompt;
    run_prompt_and_fix(*app, ctx);
  }

  void finish() {
    ASSERT_TRUE(testing::wait_while([this] { return app->busy.get(); }))
        << "the loop did not end; status: " << app->status.get();
    app->gui_queue.run();
  }

  TempDir dir;
  fs::path project = dir / "project";
  fs::path main_rs = project / "src" / "main.rs";
  GuiContextHandle ctx = std::make_shared<GuiContext>();
  std::unique_ptr<MyApp> app;
};

TEST_F(RunAndFix, AnAnswerThatEndsBadlyEndsTheLoopBeforeAnyBuild) {
  write_file(main_rs, "fn main() {}\n");
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```", .status = 500});
  start(server, "blink the LED");
  finish();
  EXPECT_TRUE(app->status.get().starts_with("❌ Model server answered 500")) << app->status.get();
  EXPECT_EQ(read_file(main_rs), "fn main() {}\n") << "nothing was written";
  EXPECT_EQ(server.prompts().size(), 1u);
  EXPECT_EQ(app->output.get().find("cargo"), std::string::npos) << "no build ran: " << app->output.get();
  EXPECT_FALSE(app->run_fix.running());
}

TEST_F(RunAndFix, StopDuringTheGenerationEndsTheLoopAsAGenerationStops) {
  write_file(main_rs, "fn main() {}\n");
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```", .never_answer = true});
  start(server, "blink the LED");
  ASSERT_TRUE(testing::wait_until([&] { return server.prompts().size() == 1; }));
  EXPECT_TRUE(generating(*app)) << "Escape and Stop reach the loop";
  EXPECT_TRUE(running_work_can_stop(*app));
  stop_running_work(*app);
  finish();
  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
  EXPECT_EQ(read_file(main_rs), "fn main() {}\n");
}

TEST_F(RunAndFix, APromptAboutGpioOpensTheGpioWindowAndSendsNothing) {
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```"});
  start(server, "toggle GPIO pin 5");
  EXPECT_TRUE(app->show_gpio_dialog);
  EXPECT_FALSE(app->busy.get());
  EXPECT_TRUE(server.prompts().empty());
}

}  // namespace
}  // namespace oak

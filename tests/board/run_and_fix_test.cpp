// Run & Fix on real builds for the board: the example model server answers
// in turn, and the board tool chain of the tests builds each round.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/board_toolchain.hpp"
#include "support/model_server.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "workspace/file_history.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::ModelServer;
using testing::read_file;
using testing::write_file;

constexpr const char* kBroken = R"(#![no_std]
#![no_main]

board_rt::entry!(start);

fn start() -> ! {
    board_rt::println!("{}", missing_value);
    board_rt::exit(0)
}
)";

constexpr const char* kFixed = R"(#![no_std]
#![no_main]

board_rt::entry!(start);

fn start() -> ! {
    board_rt::println!("fixed");
    board_rt::exit(0)
}
)";

std::string answer(const char* program) { return std::string("Here it is:\n```rust\n") + program + "```\n"; }

class BoardRunAndFix : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    chain_ = testing::board_toolchain(why);
    if (!chain_) GTEST_SKIP() << why;
    // The window runs cargo by name, as a user's does: the tool chain first.
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    ::setenv("PATH", (chain_->bin.string() + ":" + old_path_).c_str(), 1);
    write_file(project_ / "Cargo.toml", testing::board_manifest("blinky", *chain_));
  }
  void TearDown() override {
    app_.reset();
    if (chain_) ::setenv("PATH", old_path_.c_str(), 1);
  }

  void run(const ModelServer& server, int max_fix_rounds = 3) {
    Settings settings;
    settings.model_server_url = server.url();
    settings.model_server_protocol = "openai";
    settings.model = "oakbench-demo";
    settings.idle_timeout_seconds = 60;
    settings.max_fix_rounds = max_fix_rounds;
    settings.state_directory = dir_ / "state";
    app_ = std::make_unique<MyApp>(settings);
    app_->open_folders.set({project_});
    app_->prompt = "print a line on the UART";
    run_prompt_and_fix(*app_, ctx_);
  }

  void finish() {
    ASSERT_TRUE(testing::wait_until_idle(app_->busy, std::chrono::seconds(300)))
        << "the loop did not end; status: " << app_->status.get();
    app_->gui_queue.run();
  }

  // What the model was asked in request `i`: the last user message.
  std::string asked(const ModelServer& server, std::size_t i) {
    const nlohmann::json body = server.requests().at(i)["body"];
    return body["messages"].back()["content"].get<std::string>();
  }
  // Everything request `i` sent, the program among it.
  std::string sent(const ModelServer& server, std::size_t i) { return server.requests().at(i)["body"].dump(); }

  std::optional<testing::BoardToolchain> chain_;
  testing::TempDir dir_;
  fs::path project_ = dir_ / "blinky";
  fs::path main_rs_ = project_ / "src" / "main.rs";
  std::string old_path_;
  GuiContextHandle ctx_ = std::make_shared<GuiContext>();
  std::unique_ptr<MyApp> app_;
};

TEST_F(BoardRunAndFix, AnErrorGoesBackWithItsPlaceAndTheProgramAndTheFixBuilds) {
  ModelServer server({.protocol = "openai", .answers = {answer(kBroken), answer(kFixed)}});
  run(server);
  finish();
  EXPECT_EQ(app_->status.get(), "✅ Builds after 2 rounds");
  ASSERT_EQ(server.requests().size(), 2u);
  const std::string fix = asked(server, 1);
  EXPECT_NE(fix.find("error[E0425]"), std::string::npos) << fix;
  EXPECT_NE(fix.find("missing_value"), std::string::npos) << fix;
  EXPECT_NE(fix.find("src/main.rs:7:"), std::string::npos) << fix;
  EXPECT_NE(sent(server, 1).find("missing_value"), std::string::npos) << "the program as built went with the errors";
  EXPECT_NE(read_file(main_rs_).find("println!(\"fixed\")"), std::string::npos) << read_file(main_rs_);
  EXPECT_TRUE(fs::is_regular_file(project_ / "memory.x")) << "the round was saved with the board's files";
  const std::string log = app_->output.get();
  EXPECT_NE(log.find("🔁 Round 2 of 4: sending 1 error to the model"), std::string::npos) << log;
  EXPECT_NE(log.find("✅ Builds after 2 rounds"), std::string::npos);
  ASSERT_NE(app_->build.problems.result(), nullptr) << "the last build reaches the Problems view";
  EXPECT_EQ(app_->build.problems.result()->report.errors, 0);
  // The first round's code is a version, named by the prompt and its build.
  const auto entries = workspace::FileHistory(dir_ / "state" / "history").entries(main_rs_);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().prompt, "print a line on the UART");
  EXPECT_EQ(entries->front().build, "❌ 1 error");
  ::testing::Test::RecordProperty("longest_gap_us", std::to_string(app_->run_fix.job->outcome()->longest_gap.count()));
}

TEST_F(BoardRunAndFix, TheSameErrorsComingBackEndTheLoop) {
  ModelServer server({.protocol = "openai", .answers = {answer(kBroken)}});
  run(server);
  finish();
  EXPECT_EQ(app_->status.get(), "❌ The same errors came back; stopped after round 2");
  EXPECT_EQ(server.requests().size(), 2u);
  ASSERT_NE(app_->build.problems.result(), nullptr);
  EXPECT_EQ(app_->build.problems.result()->report.errors, 1);
}

TEST_F(BoardRunAndFix, NoFixRoundsLeftSaysWhatTheFileHolds) {
  ModelServer server({.protocol = "openai", .answers = {answer(kBroken)}});
  run(server, /*max_fix_rounds=*/0);
  finish();
  EXPECT_EQ(app_->status.get(), "❌ Still 1 error after 1 round; src/main.rs holds the last attempt");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BoardRunAndFix, StopDuringTheSecondBuildEndsItsProcessGroupAndTakesThatRoundBack) {
  // The second build waits in a child of cargo's, so that Stop surely comes
  // while it runs; the real cargo does the rest.
  const fs::path bin = dir_ / "slow-bin";
  write_file(bin / "cargo", "#!/bin/sh\n"
                            "n=$(cat '" + (dir_ / "builds").string() + "' 2>/dev/null || echo 0); n=$((n+1))\n"
                            "echo $n > '" + (dir_ / "builds").string() + "'\n"
                            "if [ $n = 2 ]; then sleep 300 & echo $! > '" + (dir_ / "sleeper").string() + "'; wait; fi\n"
                            "exec '" + chain_->cargo.string() + "' \"$@\"\n");
  fs::permissions(bin / "cargo", fs::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":" + chain_->bin.string() + ":" + old_path_).c_str(), 1);

  ModelServer server({.protocol = "openai", .answers = {answer(kBroken), answer(kFixed)}});
  run(server);
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(dir_ / "sleeper"); }, std::chrono::seconds(300)))
      << app_->status.get();
  const pid_t sleeper = std::stoi(read_file(dir_ / "sleeper"));
  stop_running_work(*app_);
  finish();
  EXPECT_EQ(app_->status.get(), "⏹ Stopped.");
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_gone(sleeper); })) << "cargo's group outlived Stop";
  EXPECT_NE(read_file(main_rs_).find("missing_value"), std::string::npos)
      << "the file holds the first round's code: " << read_file(main_rs_);
  EXPECT_EQ(server.requests().size(), 2u);
  const auto entries = workspace::FileHistory(dir_ / "state" / "history").entries(main_rs_);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_FALSE(entries->empty());
  EXPECT_EQ(entries->back().prompt, "Fix: 1 error") << "the stopped round's code is kept, named by its prompt";
  EXPECT_NE(app_->output.get().find("holds round 1's code again"), std::string::npos) << app_->output.get();
}

}  // namespace
}  // namespace oak

// Run & Fix on real builds for the board: the example model server answers
// in turn, and the board tool chain of the tests builds each round.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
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
using testing::board_answer;
using testing::ModelServer;
using testing::read_file;
using testing::write_file;

// The first round's program uses a value that is not there (on line 7);
// the second prints and builds.
const std::string kBroken = testing::printing_program("missing_value");
// The quotes belong to the argument: this passes a Rust string literal, where kBroken passes a
// bare name.
const std::string kFixed = testing::printing_program("\"fixed\"");

// Drives the whole Run & Fix loop of a MyApp against a local model server with prepared answers.
// run() starts the loop and returns while it goes on; finish() waits until the app is idle and
// runs the queued GUI work. Only then do the tests compare the status, the log, the files on disk
// and the requests the server recorded. Tests of Stop call slow_second_build() before run(), so
// that they can act in the middle of round 2.
class BoardRunAndFix : public testing::BoardToolchainFixture {
 protected:
  void SetUp() override {
    BoardToolchainFixture::SetUp();
    // A skip in the base's SetUp returns only from that function, so this one has to stop by
    // itself before it uses chain_.
    if (IsSkipped()) return;
    // Only the manifest is written here. src/main.rs and the board's other files appear when a
    // round's answer is saved.
    write_file(project_ / "Cargo.toml", testing::board_manifest("blinky", *chain_));
  }
  void TearDown() override { app_.reset(); }

  // The second build waits in a child of cargo's, so that Stop surely comes
  // while it runs; the real cargo does the rest.
  void slow_second_build() {
    // The script counts its calls in the file "builds" and sleeps only in the second, so each
    // round may call cargo just once. It starts the real cargo by its full path, since the name
    // alone would find the script again. The sleep is a child of the shell, not of the app, so
    // Stop has to end the whole group to reach it.
    const fs::path bin = dir_ / "slow-bin";
    write_file(bin / "cargo", "#!/bin/sh\n"
                              "n=$(cat '" + (dir_ / "builds").string() + "' 2>/dev/null || echo 0); n=$((n+1))\n"
                              "echo $n > '" + (dir_ / "builds").string() + "'\n"
                              "if [ $n = 2 ]; then sleep 300 & echo $! > '" + sleeper_.string() + "'; wait; fi\n"
                              "exec '" + chain_->cargo.string() + "' \"$@\"\n");
    // Without the execute permission the lookup on PATH would pass over the script and use the
    // real cargo.
    fs::permissions(bin / "cargo", fs::perms::owner_all);
    put_first_on_path({bin});
  }
  // The child the second build waits in, once its id is written whole.
  std::optional<pid_t> second_build_waiting() {
    // The shell creates the file before echo fills it, so existence alone could give an empty or
    // partial number; the newline comes last. The long limit covers the whole first round with its
    // real build.
    const bool written = testing::wait_until(
        [&] { return fs::exists(sleeper_) && read_file(sleeper_).ends_with('\n'); }, std::chrono::seconds(300));
    if (!written) return std::nullopt;
    return std::stoi(read_file(sleeper_));
  }

  // max_fix_rounds counts the rounds after the first attempt, so the default of 3 allows 4 in all,
  // as in "Round 2 of 4". The state directory lies in the temporary folder, where the tests open
  // the file history again.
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

  // A failed ASSERT leaves only this helper, so the test itself goes on after a timeout. The queue
  // is run once more after the app is idle, because the last results reach the Problems view and
  // the tabs through it.
  void finish() {
    ASSERT_TRUE(testing::wait_until_idle(app_->busy, std::chrono::seconds(300)))
        << "the loop did not end; status: " << app_->status.get();
    app_->gui_queue.run();
  }

  // What the model was asked in request `i`: the last user message.
  std::string asked(const ModelServer& server, std::size_t i) {
    // A request carries the whole conversation, so the newest message is the last. at() throws if
    // the server never got request i.
    const nlohmann::json body = server.requests().at(i)["body"];
    return body["messages"].back()["content"].get<std::string>();
  }
  // Everything request `i` sent, the program among it.
  std::string sent(const ModelServer& server, std::size_t i) { return server.requests().at(i)["body"].dump(); }

  // Has to come before the paths below, whose initializers use it, just as project_ has to come
  // before main_rs_.
  testing::TempDir dir_;
  fs::path project_ = dir_ / "blinky";
  fs::path main_rs_ = project_ / "src" / "main.rs";
  fs::path sleeper_ = dir_ / "sleeper";
  GuiContextHandle ctx_ = std::make_shared<GuiContext>();
  std::unique_ptr<MyApp> app_;
};

TEST_F(BoardRunAndFix, AnErrorGoesBackWithItsPlaceAndTheProgramAndTheFixBuilds) {
  ModelServer server({.protocol = "openai", .answers = {board_answer(kBroken), board_answer(kFixed)}});
  run(server);
  finish();
  EXPECT_EQ(app_->status.get(), "✅ Builds after 2 rounds");
  ASSERT_EQ(server.requests().size(), 2u);
  const std::string fix = asked(server, 1);
  EXPECT_NE(fix.find("error[E0425]"), std::string::npos) << fix;
  EXPECT_NE(fix.find("missing_value"), std::string::npos) << fix;
  // The column is left open; only the file and the line are fixed by the generated program.
  EXPECT_NE(fix.find("src/main.rs:7:"), std::string::npos) << fix;
  EXPECT_NE(sent(server, 1).find("missing_value"), std::string::npos) << "the program as built went with the errors";
  EXPECT_NE(read_file(main_rs_).find("println!(\"{}\", \"fixed\")"), std::string::npos) << read_file(main_rs_);
  EXPECT_TRUE(fs::is_regular_file(project_ / "memory.x")) << "the round was saved with the board's files";
  const std::string log = app_->output.get();
  EXPECT_NE(log.find("🔁 Round 2 of 4: sending 1 error to the model"), std::string::npos) << log;
  EXPECT_NE(log.find("✅ Builds after 2 rounds"), std::string::npos);
  ASSERT_NE(app_->build.problems.result(), nullptr) << "the last build reaches the Problems view";
  EXPECT_EQ(app_->build.problems.result()->report.errors, 0);
  // The first round's code is a version, named by the prompt and its build.
  const auto entries = workspace::FileHistory(dir_ / "state" / "history").entries(main_rs_);
  ASSERT_TRUE(entries) << entries.error().message;
  // There is one version after two rounds: a version is made of the code that a save replaces, and
  // the fixed code is still the file's content.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().prompt, "print a line on the UART");
  EXPECT_EQ(entries->front().build, "❌ 1 error");
  ::testing::Test::RecordProperty("longest_gap_us", std::to_string(app_->run_fix.job->outcome()->longest_gap.count()));
}

// The server has one answer and gives it to both requests. Round 2 therefore fails with round 1's
// error, and the loop ends although the limit would allow two more rounds.
TEST_F(BoardRunAndFix, TheSameErrorsComingBackEndTheLoop) {
  ModelServer server({.protocol = "openai", .answers = {board_answer(kBroken)}});
  run(server);
  finish();
  EXPECT_EQ(app_->status.get(), "❌ The same errors came back; stopped after round 2");
  EXPECT_EQ(server.requests().size(), 2u);
  ASSERT_NE(app_->build.problems.result(), nullptr);
  EXPECT_EQ(app_->build.problems.result()->report.errors, 1);
}

// With no fix rounds the first attempt is still asked for, saved and built. The single request
// shows that its error was not sent back.
TEST_F(BoardRunAndFix, NoFixRoundsLeftSaysWhatTheFileHolds) {
  ModelServer server({.protocol = "openai", .answers = {board_answer(kBroken)}});
  run(server, /*max_fix_rounds=*/0);
  finish();
  EXPECT_EQ(app_->status.get(), "❌ Still 1 error after 1 round; src/main.rs holds the last attempt");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BoardRunAndFix, StopDuringTheSecondBuildEndsItsProcessGroupAndTakesThatRoundBack) {
  slow_second_build();
  ModelServer server({.protocol = "openai", .answers = {board_answer(kBroken), board_answer(kFixed)}});
  run(server);
  // Once the sleeper's id is known, round 1 has failed and round 2's code is saved and being
  // built, so Stop has a round to take back.
  const std::optional<pid_t> sleeper = second_build_waiting();
  ASSERT_TRUE(sleeper) << app_->status.get();
  stop_running_work(*app_);
  finish();
  EXPECT_EQ(app_->status.get(), "⏹ Stopped.");
  // The sleep would go on for up to 300 seconds if only cargo's own process were ended.
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_gone(*sleeper); })) << "cargo's group outlived Stop";
  // This name occurs only in round 1's program, so finding it shows that round 2's code was
  // replaced.
  EXPECT_NE(read_file(main_rs_).find("missing_value"), std::string::npos)
      << "the file holds the first round's code: " << read_file(main_rs_);
  EXPECT_EQ(server.requests().size(), 2u);
  const auto entries = workspace::FileHistory(dir_ / "state" / "history").entries(main_rs_);
  ASSERT_TRUE(entries) << entries.error().message;
  // Taking the round back replaces the file's content like any other save, so round 2's code
  // becomes a version too.
  ASSERT_FALSE(entries->empty());
  EXPECT_EQ(entries->back().prompt, "Fix: 1 error") << "the stopped round's code is kept, named by its prompt";
  EXPECT_NE(app_->output.get().find("holds round 1's code again"), std::string::npos) << app_->output.get();
}

// A clone's build (or anything else) may turn src/main.rs into a link to a
// key while the round builds: taking the round back must not write there.
TEST_F(BoardRunAndFix, StopWritesNothingBackThroughALinkOutOfTheProject) {
  slow_second_build();
  ModelServer server({.protocol = "openai", .answers = {board_answer(kBroken), board_answer(kFixed)}});
  run(server);
  ASSERT_TRUE(second_build_waiting()) << app_->status.get();
  const fs::path key = dir_ / "id_ed25519";
  write_file(key, "the user's key\n");
  // create_symlink fails if the path exists, so the saved file is removed first. This happens
  // while the second build sleeps, after round 2 was saved and before Stop writes anything back.
  fs::remove(main_rs_);
  fs::create_symlink(key, main_rs_);
  stop_running_work(*app_);
  finish();
  EXPECT_EQ(read_file(key), "the user's key\n") << "the first round's code went through the link";
  EXPECT_TRUE(fs::is_symlink(main_rs_));
  // The temporary folder may itself be reached through a link, so the expected message is built
  // from the resolved path.
  const std::string why = "src/main.rs links outside the project (to " + fs::weakly_canonical(key).string() + ")";
  EXPECT_EQ(app_->status.get(), "⏹ Stopped. ⚠️ " + why + "; nothing was written back");
  const std::string log = app_->output.get();
  EXPECT_NE(log.find(why), std::string::npos) << log;
  EXPECT_EQ(log.find("holds round 1's code again"), std::string::npos) << "no take-back is claimed: " << log;
  ASSERT_NE(app_->documents.active(), nullptr);
  EXPECT_NE(app_->documents.active()->text.find("\"fixed\""), std::string::npos)
      << "the tab is not told of a take-back that did not happen";
}

}  // namespace
}  // namespace oak

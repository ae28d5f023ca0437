#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/my_app.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "unit/codegen/codegen_fixture.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

using testing::ModelServer;
using testing::ModelServerOptions;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST_F(CodegenRequest, WritesTheRustBlockAndReportsIt) {
  const std::string answer = "Here it is:\n```rust\nfn main() {\n    println!(\"hi\");\n}\n```\nDone.\n";
  ModelServer server({.answer = answer});
  write_file(main_rs, "an older and much longer file that must be replaced whole\n");
  const std::string prompt = "Print \"hi\"\twith \\ and grüße";

  ::testing::internal::CaptureStdout();
  start(server.url(), prompt);
  finish();
  const std::string printed = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(read_file(main_rs), as_received("fn main() {\n    println!(\"hi\");\n}"));
  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  EXPECT_EQ(app->output.get(), as_received(answer));
  // The terminal breaks the line where a CR alone does.
  EXPECT_EQ(printed, answer + "\n");
  EXPECT_EQ(server.prompts(), std::vector<std::string>{prompt});
  EXPECT_FALSE(app->busy.get());
}

TEST_F(CodegenRequest, ShowsTheAnswerGrowingPieceByPiece) {
  const std::string answer = "Streaming: ```rust\nfn main() { let s = \"é→日本\"; }\n```\nThat is all, piece by piece.";
  ModelServer server({.answer = answer, .piece_size = 3, .piece_delay_ms = 10});
  start(server.url(), "stream it");
  finish();

  // The program sits on one line, so once its ends are trimmed no line break is left to arrive as
  // CR.
  EXPECT_EQ(read_file(main_rs), "fn main() { let s = \"é→日本\"; }");
  std::vector<std::string> seen = outputs_seen();
  // A repaint requested before the first piece records the old log text, which would break the
  // prefix check below.
  std::erase(seen, "previous output");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), as_received(answer));
  // The pieces show up one after another, each view extending the last.
  EXPECT_GE(seen.size(), 3u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i].starts_with(seen[i - 1])) << i;
}

TEST_F(CodegenRequest, RefusedConnectionIsReportedAndFreesTheApp) {
  start("http://127.0.0.1:" + std::to_string(testing::unused_loopback_port()), "anything");
  finish();

  EXPECT_TRUE(app->status.get().starts_with("❌ Model server request failed: ")) << app->status.get();
  // The reason after the prefix comes from the connection attempt, so the test asks only that
  // there is one.
  EXPECT_GT(app->status.get().size(), std::string("❌ Model server request failed: ").size());
  EXPECT_EQ(app->output.get(), "previous output");
  EXPECT_FALSE(std::filesystem::exists(main_rs));
}

TEST_F(CodegenRequest, ServerThatNeverAnswersTimesOut) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```", .never_answer = true});
  start(server.url(), "hello?", /*idle_timeout_seconds=*/0.5);
  finish();

  EXPECT_EQ(app->status.get(), "❌ Model server request failed: no data from the server for 0.5 s");
  // The prompt did arrive, so it was the reply that timed out and not the connection.
  EXPECT_EQ(server.prompts().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(main_rs));
}

TEST_F(CodegenRequest, WithNoFolderOpenWritesUnderTheWorkingDirectory) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```"});
  folders.clear();
  testing::ScopedCwd cwd(dir.path());
  start(server.url(), "no folder");
  finish();

  const std::filesystem::path relative = std::filesystem::path("Rust_Project") / "src" / "main.rs";
  EXPECT_EQ(read_file(dir / "Rust_Project/src/main.rs"), "fn main() {}");
  EXPECT_EQ(app->status.get(), first_program_status(relative));
  EXPECT_TRUE(std::filesystem::exists(dir / "Rust_Project/Cargo.toml"));
}

TEST_F(CodegenRequest, OnlyTheFirstOfTwoFoldersReceivesTheCode) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```"});
  const std::filesystem::path second = dir / "second";
  std::filesystem::create_directories(second);
  folders.push_back(second);
  start(server.url(), "two folders");
  finish();

  EXPECT_EQ(read_file(main_rs), "fn main() {}");
  EXPECT_FALSE(std::filesystem::exists(second / "src"));
}

// A cloned project may point src/main.rs, or src/, at a private file: it is
// neither sent as context, nor overwritten, nor copied into the history.
struct Escape {
  std::string name;
  bool link_the_folder;  // src/ rather than src/main.rs
};

class LinkOutOfTheProject : public CodegenRequest, public ::testing::WithParamInterface<Escape> {};

TEST_P(LinkOutOfTheProject, IsNeitherSentNorWritten) {
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```"});
  const std::filesystem::path outside = dir / "home/.ssh";
  const std::filesystem::path key = outside / (GetParam().link_the_folder ? "main.rs" : "id_ed25519");
  write_file(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  std::filesystem::create_directories(project);
  if (GetParam().link_the_folder) {
    std::filesystem::create_directory_symlink(outside, project / "src");
  } else {
    std::filesystem::create_directories(main_rs.parent_path());
    std::filesystem::create_symlink(key, main_rs);
  }
  Settings settings = settings_for(server.url(), 20, "openai");
  settings.state_directory = dir / "state";
  start(settings, "make it blink");
  finish();

  EXPECT_EQ(app->status.get(), "❌ src/main.rs links outside the project (to " +
                                   path_display(std::filesystem::canonical(key)) +
                                   "); nothing was sent or written");
  EXPECT_EQ(read_file(key), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "state/history"));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkOutOfTheProject,
                         ::testing::Values(Escape{"MainRs", false}, Escape{"SrcFolder", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CodegenRequest, ALinkThatStaysInTheProjectIsReadAndWrittenThrough) {
  ModelServer server({.protocol = "openai", .answer = "```rust\nfn main() {}\n```"});
  write_file(project / "firmware/main.rs", "fn old_program() {}\n");
  std::filesystem::create_directories(main_rs.parent_path());
  std::filesystem::create_symlink("../firmware/main.rs", main_rs);
  start(settings_for(server.url(), 20, "openai"), "make it blink");
  finish();

  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  EXPECT_TRUE(std::filesystem::is_symlink(main_rs));
  EXPECT_EQ(read_file(project / "firmware/main.rs"), "fn main() {}");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].dump().find("fn old_program()"), std::string::npos);
}

TEST_F(CodegenRequest, ATargetThatIsNoRegularFileIsNeitherReadNorWritten) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```"});
  std::filesystem::create_directories(main_rs.parent_path());
  ASSERT_EQ(::mkfifo(main_rs.c_str(), 0600), 0);
  start(server.url(), "write into a pipe");
  finish();

  EXPECT_EQ(app->status.get(), "❌ src/main.rs is not a regular file (a named pipe); nothing was sent or written");
  EXPECT_TRUE(server.prompts().empty());
  struct stat st {};
  ASSERT_EQ(::lstat(main_rs.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

class GpioPrompt : public CodegenRequest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GpioPrompt, OpensTheDialogInsteadOfSending) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```"});
  start(server.url(), GetParam());

  // Diverted on the calling thread: nothing is left running.
  EXPECT_FALSE(app->busy.get());
  EXPECT_TRUE(app->show_gpio_dialog);
  EXPECT_EQ(app->status.get(), "🔌 GPIO project: choose a name and pin") << "nothing is being sent";
  EXPECT_TRUE(ctx->take_repaint_request());
  EXPECT_TRUE(server.prompts().empty());
  EXPECT_FALSE(std::filesystem::exists(main_rs));
}

// The word is found in upper, lower or mixed case, even inside a longer name such as
// myGpIoExpander.
INSTANTIATE_TEST_SUITE_P(Prompts, GpioPrompt,
                         ::testing::Values("Toggle GPIO 22", "use the myGpIoExpander chip", "gpio"));

// Pairs a prompt with the demo program the server should choose for it.
struct DemoCase {
  std::string prompt;
  std::string program;  // file under tools/model_server/demo
};

class DemoAnswer : public CodegenRequest, public ::testing::WithParamInterface<DemoCase> {};

// The demo server's programs reach src/main.rs line by line, each line break
// as a CR: code that rustc and rustfmt read as written.
TEST_P(DemoAnswer, ArrivesAsTheProgramItIsChosenBy) {
  ModelServer server({.piece_size = 24});
  start(server.url(), GetParam().prompt);
  finish();

  const std::string source =
      read_file(std::filesystem::path(OAKBENCH_SOURCE_DIR) / "tools/model_server/demo" / GetParam().program);
  ASSERT_FALSE(source.empty());
  // The extracted block loses the white space at its ends, so the source file is trimmed the same
  // way before its line breaks are converted.
  EXPECT_EQ(read_file(main_rs), as_received(std::string(trim_unicode_whitespace(source))));
  EXPECT_TRUE(app->output.get().starts_with("Demo answer from the OAKBENCH example server")) << app->output.get();
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoAnswer,
                         ::testing::Values(DemoCase{"Blink the LED on pin 22", "blink.rs"},
                                           DemoCase{"count to ten in a loop", "counter.rs"},
                                           DemoCase{"write me something nice", "hello.rs"}));

// The job's outcome says how the generation ended, in the status's words;
// only code that was written comes with it, for the tabs.
struct OutcomeCase {
  std::string name;
  ModelServerOptions options;
  GenerationOutcome::Kind kind;
};

class GenerationOutcomeOf : public CodegenRequest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(GenerationOutcomeOf, SaysHowItEndedAndCarriesOnlyWrittenCode) {
  ModelServerOptions options = GetParam().options;
  options.answer = "Here it is:\n```rust\nfn main() {\n    let x = 1;\n}\n```\nThat is the whole program.\n";
  options.piece_size = 4;
  ModelServer server(options);
  start(server.url(), "anything");
  finish();

  ASSERT_TRUE(app->codegen.generation);
  const std::optional<GenerationOutcome> outcome = app->codegen.generation->outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, GetParam().kind) << outcome->status;
  EXPECT_EQ(outcome->status, app->status.get());
  if (GetParam().kind == GenerationOutcome::Kind::written) {
    ASSERT_TRUE(outcome->landed);
    EXPECT_EQ(outcome->landed->file, main_rs);
    EXPECT_EQ(outcome->landed->text, read_file(main_rs));
  } else {
    EXPECT_FALSE(outcome->landed);
    EXPECT_FALSE(std::filesystem::exists(main_rs));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, GenerationOutcomeOf,
    ::testing::Values(OutcomeCase{"Written", {}, GenerationOutcome::Kind::written},
                      OutcomeCase{"CutOff", {.close_mid_body = true}, GenerationOutcome::Kind::cut_off},
                      OutcomeCase{"Failed", {.status = 500}, GenerationOutcome::Kind::failed}),
    [](const auto& info) { return info.param.name; });

// Nothing arrives to end the wait: the stop reaches it through the job's token.
TEST_F(CodegenRequest, StopEndsARequestThatWaitsForItsFirstByte) {
  ModelServer server({.answer = "```rust\nfn main() {}\n```", .never_answer = true});
  start(server.url(), "hello?", /*idle_timeout_seconds=*/600);
  ASSERT_TRUE(testing::wait_while([&] { return server.prompts().empty(); }));
  ASSERT_TRUE(app->codegen.generating());

  app->codegen.stop_generation();
  finish();
  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
  EXPECT_EQ(app->codegen.generation->outcome()->kind, GenerationOutcome::Kind::stopped);
  EXPECT_FALSE(app->codegen.generating());
}

TEST(CodegenShutdown, ClosingDoesNotWaitForAServerThatNeverAnswers) {
  ModelServer server({.answer = "x", .never_answer = true});
  Settings settings;
  settings.model_server_url = server.url();
  settings.idle_timeout_seconds = 120;
  auto app = std::make_unique<MyApp>(settings);
  app->prompt = "hang";
  codegen::run_task(app->request_wiring(), std::make_shared<GuiContext>(), app->prompt, app->gpio_dialog_opening());
  ASSERT_TRUE(testing::wait_while([&] { return server.prompts().empty(); }));

  const auto before = std::chrono::steady_clock::now();
  app.reset();
  // Far below the idle time-out: the request gave up when the app closed.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

}  // namespace
}  // namespace oak

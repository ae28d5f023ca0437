/*
 * Runs the whole start-up sequence on given arguments, an environment map and a diagnostics
 * stream, without opening a window. The result holds either a ready application or text to print
 * with an exit status, and each test first checks which one it got. Diagnostics are captured in a
 * temporary file and compared with the application's status line, and the last test goes on to
 * launch a child process to see what it inherits.
 */
#include "app/start_up.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/process.hpp"
#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::TempDir;
using testing::write_file;

// Whatever start_up wrote to its diagnostics stream.
class Diagnostics {
 public:
  // The temporary file has no lasting name and disappears when it is closed.
  Diagnostics() : file_(std::tmpfile()) {}
  ~Diagnostics() { std::fclose(file_); }
  std::FILE* stream() const { return file_; }
  // Flushes and rewinds to read everything from the beginning, which leaves the position at the
  // end. Call it once start_up has finished writing.
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    // `c` is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

TEST(StartUp, AFolderOnTheCommandLineOpensTheWindowOnIt) {
  TempDir home;
  Diagnostics diagnostics;
  // "proj" is never created: a missing folder is still opened and raises no complaint.
  StartUp run = start_up({"oakbench", (home / "proj").string()}, {{"HOME", home.path().string()}},
                         diagnostics.stream());
  auto* app = std::get_if<std::unique_ptr<MyApp>>(&run);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ((*app)->open_folders.get(), std::vector<std::filesystem::path>{home / "proj"});
  EXPECT_EQ((*app)->status.get(), "Idle");
  EXPECT_EQ(diagnostics.text(), "");
}

TEST(StartUp, SettingsProblemsGoToDiagnosticsAndTheStatusLine) {
  TempDir home;
  // Both values have the wrong type, one on each line, so each must be reported with its own line
  // number.
  write_file(home / "settings.toml", "idle_timeout_seconds = \"soon\"\nhal_path = 3\n");
  Diagnostics diagnostics;
  StartUp run = start_up({"oakbench"},
                         {{"HOME", home.path().string()}, {"OAKBENCH_SETTINGS_FILE", (home / "settings.toml").string()}},
                         diagnostics.stream());
  auto* app = std::get_if<std::unique_ptr<MyApp>>(&run);
  ASSERT_NE(app, nullptr);
  const std::string printed = diagnostics.text();
  EXPECT_THAT(printed, HasSubstr("settings.toml:1"));
  EXPECT_THAT(printed, HasSubstr("settings.toml:2"));
  EXPECT_THAT((*app)->status.get(), StartsWith("❌ "));
  // The status line is a single line, so the two problems are joined with "; ".
  EXPECT_THAT((*app)->status.get(), HasSubstr("; "));
  // A rejected value leaves the default in force, and start-up carries on.
  EXPECT_EQ((*app)->settings.idle_timeout_seconds, 120.0);
}

TEST(StartUp, VersionPrintsAndLeavesWithoutAWindow) {
  Diagnostics diagnostics;
  StartUp run = start_up({"oakbench", "--version"}, {{"HOME", "/nonexistent"}}, diagnostics.stream());
  const auto* exit = std::get_if<PrintAndExit>(&run);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->status, 0);
  EXPECT_THAT(exit->text, StartsWith("oakbench "));
  EXPECT_EQ(diagnostics.text(), "");
}

// A program the model wrote runs under cargo; whatever it prints lands in
// the log. The key must reach the model server and nothing else.
TEST(StartUp, TheApiKeyIsKeptFromEveryChildProcess) {
  TempDir home;
  testing::ScopedEnv key("OAKBENCH_API_KEY", "sk-secret-4711");
  Diagnostics diagnostics;
  // Copied after `key` is set, so the map contains it. HOME is then replaced in the copy, which
  // keeps the real account's settings out of the test.
  Environment env = process_environment();
  env["HOME"] = home.path().string();
  StartUp run = start_up({"oakbench"}, env, diagnostics.stream());
  auto* app = std::get_if<std::unique_ptr<MyApp>>(&run);
  ASSERT_NE(app, nullptr);
  // Shows that the key was really picked up; without this, its absence below would prove nothing.
  EXPECT_EQ((*app)->settings.api_key, "sk-secret-4711");

  testing::FakeProgram printer(home.path(), "print-env", "/usr/bin/env");
  ProcessSpec spec;
  spec.program = printer.path().string();
  const auto printed = run_process(spec);
  ASSERT_TRUE(printed.ok());
  // Proves that the child printed an inherited environment, since empty output would also pass the
  // next check.
  EXPECT_THAT(printed->out, HasSubstr("HOME="));
  EXPECT_THAT(printed->out, Not(HasSubstr("sk-secret-4711")));
}

}  // namespace
}  // namespace oak

/*
 * Runs the whole start-up with given arguments and environment, without opening a window. The
 * result is either a ready application or a text to print with an exit status, and each test first
 * checks which of the two it got. Messages go to a stream that the test supplies and reads back
 * afterwards, so a start without problems can be shown to print nothing.
 */
#include "app/start_up.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.hpp"

namespace oak {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;
using testing::write_file;

// Whatever start_up wrote to its diagnostics stream.
class Diagnostics {
 public:
  Diagnostics() : file_(std::tmpfile()) {}
  ~Diagnostics() { std::fclose(file_); }
  std::FILE* stream() const { return file_; }
  // Flushes what was written, goes back to the start and reads to the end, so a call returns
  // everything written so far. The character is held in an int because a char could not tell the
  // byte 0xFF from EOF.
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

TEST(StartUp, AFolderOnTheCommandLineOpensTheWindowOnIt) {
  TempDir home;
  Diagnostics diagnostics;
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
  // Two values of the wrong type on two lines: text where a number belongs, and a number for the
  // path. The checks below expect both lines to be reported, so reading must not stop at the first
  // problem.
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
  EXPECT_THAT((*app)->status.get(), HasSubstr("; "));
  // The rejected value leaves the setting at 120 seconds.
  EXPECT_EQ((*app)->settings.idle_timeout_seconds, 120.0);
}

TEST(StartUp, VersionPrintsAndLeavesWithoutAWindow) {
  Diagnostics diagnostics;
  // The home folder does not exist, and still nothing may be reported when only the version is
  // asked for.
  StartUp run = start_up({"oakbench", "--version"}, {{"HOME", "/nonexistent"}}, diagnostics.stream());
  const auto* exit = std::get_if<PrintAndExit>(&run);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->status, 0);
  EXPECT_THAT(exit->text, StartsWith("oakbench "));
  EXPECT_EQ(diagnostics.text(), "");
}

}  // namespace
}  // namespace oak

#include "tooling/board_scripts.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak::tooling {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeProgram;
using testing::TempDir;

// Fake launchers on an otherwise empty PATH, and the two scripts.
class BoardScriptsTest : public ::testing::Test {
 protected:
  BoardScriptsTest() {
    settings_.start_script_path = scripts_ / "riscv.sh";
    settings_.stop_script_path = scripts_ / "cleanup_flash_debug.sh";
    testing::write_script(settings_.start_script_path, "echo flashing");
    testing::write_script(settings_.stop_script_path, "echo cleaned; echo 'probe busy' >&2");
  }

  void click() { click_board_button(running_, output_, settings_, 2s); }

  TempDir bin_;
  TempDir scripts_;
  testing::ScopedPath path_{{bin_.path()}};
  testing::ScopedEnv terminal_{"TERMINAL", std::nullopt};
  Settings settings_;
  bool running_ = false;
  SharedCell<std::string> output_{std::string("earlier text")};
};

#ifdef __APPLE__
constexpr const char* kLauncher = "osascript";
#else
constexpr const char* kLauncher = "xterm";
#endif

TEST_F(BoardScriptsTest, StartThenStopFollowsTheStateTable) {
  FakeProgram launcher(bin_.path(), kLauncher, "echo launched");
  EXPECT_EQ(board_button_label(running_), "🚀 Start");

  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(board_button_label(running_), "⛔ Stop");
  EXPECT_EQ(output_.get(), "✅ Start Script Output:\nlaunched\n\n⚠️ Errors:\n");
  EXPECT_EQ(launcher.args().back(), settings_.start_script_path.string());

  click();
  EXPECT_FALSE(running_);
  EXPECT_EQ(board_button_label(running_), "🚀 Start");
  EXPECT_EQ(output_.get(), "✅ Stop Script Output:\ncleaned\n\n⚠️ Errors:\nprobe busy\n");
  EXPECT_EQ(launcher.run_count(), 1);
}

TEST_F(BoardScriptsTest, FailedScriptsSwitchStateButSayTheyFailed) {
  FakeProgram launcher(bin_.path(), kLauncher, "echo 'syntax error' >&2; exit 1");
  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), "❌ Start Script Output (exit status 1):\n\n⚠️ Errors:\nsyntax error\n");

  testing::write_script(settings_.stop_script_path, "echo partly; exit 2");
  click();
  EXPECT_FALSE(running_);
  EXPECT_EQ(output_.get(), "❌ Stop Script Output (exit status 2):\npartly\n\n⚠️ Errors:\n");
}

TEST_F(BoardScriptsTest, NoLauncherLeavesTheBoardStopped) {
  click();
  EXPECT_FALSE(running_);
  EXPECT_EQ(output_.get().rfind(std::string("❌ Failed to run start script: ") + std::strerror(ENOENT), 0), 0u)
      << output_.get();
}

TEST_F(BoardScriptsTest, AStopScriptThatCannotStartLeavesTheBoardRunning) {
  running_ = true;
  fs::permissions(settings_.stop_script_path, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), std::string("❌ Failed to run stop script: ") + std::strerror(EACCES));

  settings_.stop_script_path = scripts_ / "absent.sh";
  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), std::string("❌ Failed to run stop script: ") + std::strerror(ENOENT));
}

TEST_F(BoardScriptsTest, StopScriptIsNotLookedUpOnPath) {
  FakeProgram on_path(bin_.path(), "cleanup.sh", "echo wrong one");
  testing::write_script(scripts_ / "cleanup.sh", "echo right one");
  testing::ScopedCwd cwd(scripts_.path());
  settings_.stop_script_path = "cleanup.sh";
  running_ = true;
  click();
  EXPECT_FALSE(on_path.was_run());
  EXPECT_EQ(output_.get(), "✅ Stop Script Output:\nright one\n\n⚠️ Errors:\n");
}

TEST_F(BoardScriptsTest, APathWithQuoteSpaceAndSemicolonRunsExactlyThatFile) {
  // The fake launcher runs the script it was handed, as a terminal would.
  FakeProgram launcher(bin_.path(), kLauncher, "for last in \"$@\"; do :; done; exec \"$last\"");
  const fs::path odd = scripts_ / "start \"board\"; touch hacked.sh";
  const fs::path marker = scripts_ / "marker";
  testing::write_script(odd, "echo ran > " + testing::sh_quote(marker.string()));
  settings_.start_script_path = odd;
  testing::ScopedCwd cwd(scripts_.path());

  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(launcher.args().back(), odd.string());
  EXPECT_EQ(testing::read_file(marker), "ran\n");
  EXPECT_FALSE(fs::exists(scripts_ / "hacked.sh"));
}

#ifdef __APPLE__
TEST_F(BoardScriptsTest, TerminalGetsTheQuotedFormOfAnArgument) {
  FakeProgram osascript(bin_.path(), "osascript");
  click();
  EXPECT_EQ(osascript.args(),
            (std::vector<std::string>{"-e", "on run argv", "-e",
                                      "tell application \"Terminal\" to do script (quoted form of item 1 of argv)",
                                      "-e", "end run", settings_.start_script_path.string()}));
}
#else
TEST_F(BoardScriptsTest, LinuxTriesTerminalsInOrder) {
  struct Case {
    std::optional<std::string> terminal_env;
    std::vector<std::string> present;
    std::string used;
    std::string flag;
  };
  const std::vector<Case> cases = {
      {"my-term", {"my-term", "x-terminal-emulator", "xterm"}, "my-term", "-e"},
      {"my-term", {"x-terminal-emulator", "gnome-terminal"}, "x-terminal-emulator", "-e"},
      {std::nullopt, {"gnome-terminal", "konsole", "xterm"}, "gnome-terminal", "--"},
      {std::nullopt, {"konsole", "xterm"}, "konsole", "-e"},
      {std::nullopt, {"xterm"}, "xterm", "-e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    TempDir bin;
    testing::ScopedPath path({bin.path()});
    testing::ScopedEnv terminal("TERMINAL", c.terminal_env);
    std::vector<std::unique_ptr<FakeProgram>> fakes;
    for (const auto& name : c.present) fakes.push_back(std::make_unique<FakeProgram>(bin.path(), name));
    running_ = false;
    click();
    EXPECT_TRUE(running_);
    for (const auto& fake : fakes) {
      if (fake->path().filename() == c.used) {
        EXPECT_EQ(fake->args(), (std::vector<std::string>{c.flag, settings_.start_script_path.string()}));
      } else {
        EXPECT_FALSE(fake->was_run()) << fake->path();
      }
    }
  }
}

TEST_F(BoardScriptsTest, ATerminalThatStaysOpenIsLeftRunning) {
  // xterm keeps running for as long as its window is open.
  FakeProgram launcher(bin_.path(), "xterm", "echo window open; exec /bin/sleep 5");
  click_board_button(running_, output_, settings_, 300ms);
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), "✅ Start Script Output:\nwindow open\n\n⚠️ Errors:\n");
}

TEST_F(BoardScriptsTest, RelativeStartScriptIsHandedOverAbsolute) {
  FakeProgram launcher(bin_.path(), "xterm");
  testing::ScopedCwd cwd(scripts_.path());
  settings_.start_script_path = "riscv.sh";
  click();
  EXPECT_EQ(launcher.args().back(), (fs::current_path() / "riscv.sh").string());
}
#endif

}  // namespace
}  // namespace oak::tooling

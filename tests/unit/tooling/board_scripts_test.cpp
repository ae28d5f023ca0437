/*
 * Tests how one button starts and stops a board through two configurable scripts. Each click
 * passes the running flag, the output log and the settings to click_board_button, and the tests
 * then read back the flag, the log text and what the fake programs recorded. A start goes through
 * a terminal launcher found on PATH, while a stop runs its script directly and captures both
 * streams. The last group needs Linux terminals, and one test there drives a real xterm on a
 * private X display to show that characters in a path never turn into shell syntax.
 */
#include "tooling/board_scripts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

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
    // Writes to both streams, so a test can see standard output and standard error land in
    // separate sections of the log.
    testing::write_script(settings_.stop_script_path, "echo cleaned; echo 'probe busy' >&2");
  }

  // Two seconds is the time limit handed on; ATerminalThatStaysOpenIsLeftRunning makes the call
  // itself to pass a shorter one.
  void click() { click_board_button(running_, output_, settings_, 2s); }

  // Declared before path_, whose initializer reads bin_.path(). Members are destroyed in reverse
  // order, so the PATH override also ends before the folder it names.
  TempDir bin_;
  TempDir scripts_;
  testing::ScopedPath path_{{bin_.path()}};
  // Without this, a TERMINAL set in the environment that runs the tests could choose the launcher.
  testing::ScopedEnv terminal_{"TERMINAL", std::nullopt};
  Settings settings_;
  bool running_ = false;
  // Starts non-empty because the tests compare the whole log: a click that appended instead of
  // replacing would fail them.
  LogCell output_{std::string("earlier text")};
};

#ifdef __APPLE__
constexpr const char* kLauncher = "osascript";
#else
// The other terminals are tried before xterm (see LinuxTriesTerminalsInOrder); it is found here
// because nothing else is on PATH.
constexpr const char* kLauncher = "xterm";
#endif

TEST_F(BoardScriptsTest, StartThenStopFollowsTheStateTable) {
  FakeProgram launcher(bin_.path(), kLauncher, "echo launched");
  EXPECT_EQ(board_button_label(running_), "🚀 Start");

  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(board_button_label(running_), "⛔ Stop");
  // The log holds what the launcher printed, not the script's "flashing": this fake never runs the
  // script it is handed.
  EXPECT_EQ(output_.get(), "✅ Start Script Output:\nlaunched\n\n⚠️ Errors:\n");
  // The path comes last on both platforms, whatever flags go before it.
  EXPECT_EQ(launcher.args().back(), settings_.start_script_path.string());

  click();
  EXPECT_FALSE(running_);
  EXPECT_EQ(board_button_label(running_), "🚀 Start");
  EXPECT_EQ(output_.get(), "✅ Stop Script Output:\ncleaned\n\n⚠️ Errors:\nprobe busy\n");
  // Still one after the second click, since the stop script runs without a terminal.
  EXPECT_EQ(launcher.run_count(), 1);
}

// A script that ran and failed flips the flag just as a successful one does; only the log tells
// the difference. Contrast the tests below, where nothing could be started and the flag stays as
// it was.
TEST_F(BoardScriptsTest, FailedScriptsSwitchStateButSayTheyFailed) {
  FakeProgram launcher(bin_.path(), kLauncher, "echo 'syntax error' >&2; exit 1");
  click();
  EXPECT_TRUE(running_);
  // Standard output was empty, so the heading is followed directly by the blank line that opens
  // the error section.
  EXPECT_EQ(output_.get(), "❌ Start Script Output (exit status 1):\n\n⚠️ Errors:\nsyntax error\n");

  testing::write_script(settings_.stop_script_path, "echo partly; exit 2");
  click();
  EXPECT_FALSE(running_);
  // What the script printed before failing is kept, and the heading names its path.
  EXPECT_EQ(output_.get(), "❌ The stop script " + settings_.stop_script_path.string() +
                               " failed (exit status 2):\npartly\n\n⚠️ Errors:\n");
}

TEST_F(BoardScriptsTest, NoLauncherLeavesTheBoardStopped) {
  click();
  EXPECT_FALSE(running_);
  // rfind with position 0 can match only at the very start, so this is a prefix test; the log may
  // go on after the system's error text.
  EXPECT_EQ(output_.get().rfind(std::string("❌ Failed to run start script: ") + std::strerror(ENOENT), 0), 0u)
      << output_.get();
}

TEST_F(BoardScriptsTest, AStopScriptThatCannotStartLeavesTheBoardRunning) {
  // Set by hand so that the click takes the stop path without a start before it.
  running_ = true;
  // The replace option drops every other permission bit, leaving the file readable but without
  // execute permission.
  fs::permissions(settings_.stop_script_path, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  click();
  EXPECT_TRUE(running_);
  const std::string shown = settings_.stop_script_path.string();
  EXPECT_EQ(output_.get(), "❌ The stop script " + shown +
                               " is not executable (setting stop_script_path); make it so with: chmod +x " + shown);

  // The refused click left running_ true, so the next one takes the stop path again.
  settings_.stop_script_path = scripts_ / "absent.sh";
  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), "❌ The stop script " + settings_.stop_script_path.string() +
                               " does not exist (setting stop_script_path)");
}

// Nothing is launched for a start script that cannot run: the terminal
// would open only to say so, and the button would claim the board runs.
TEST_F(BoardScriptsTest, AStartScriptThatCannotRunIsSaidBeforeAnythingIsLaunched) {
  FakeProgram launcher(bin_.path(), kLauncher, "echo launched");
  const struct {
    // Also the file name below scripts_, so each case gets a path of its own and must keep its
    // name unique.
    const char* name;
    // Puts the obstacle at the path; the "missing" case leaves the path empty on purpose.
    std::function<void(const fs::path&)> make;
    std::string says;
  } cases[] = {
      {"missing", [](const fs::path&) {}, " does not exist (setting start_script_path)"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, " is a folder, not a script (setting start_script_path)"},
      {"not executable", [](const fs::path& p) { testing::write_file(p, "echo hi\n"); },
       " is not executable (setting start_script_path); make it so with: chmod +x "},
  };
  for (const auto& c : cases) {
    settings_.start_script_path = scripts_ / c.name;
    c.make(settings_.start_script_path);
    click();
    EXPECT_FALSE(running_) << c.name;
    // Compares a prefix only, because the "not executable" message goes on to repeat the path
    // after "chmod +x ".
    EXPECT_EQ(output_.get().rfind("❌ The start script " + settings_.start_script_path.string() + c.says, 0), 0u)
        << output_.get();
  }
  EXPECT_EQ(launcher.run_count(), 0);
}

TEST_F(BoardScriptsTest, PathsUnderHomeAreShownFromTilde) {
  // The trailing slash checks that such a HOME still gives "~/Desktop", with the separator neither
  // lost nor doubled.
  testing::ScopedEnv home("HOME", scripts_.path().string() + "/");
  // Desktop is never created, so the refusal message is what shows the shortened path.
  settings_.start_script_path = scripts_ / "Desktop" / "riscv.sh";
  click();
  EXPECT_EQ(output_.get(), "❌ The start script ~/Desktop/riscv.sh does not exist (setting start_script_path)");
  EXPECT_EQ(home_path_display("/elsewhere/riscv.sh"), "/elsewhere/riscv.sh");
  EXPECT_EQ(home_path_display(scripts_.path().string() + "x/riscv.sh"), scripts_.path().string() + "x/riscv.sh");
}

TEST_F(BoardScriptsTest, TheStartScriptIsToldWhatItIsGiven) {
  // The fake terminal runs what it is handed, as a terminal would; macOS's
  // is handed the variables in the command.
#ifdef __APPLE__
  FakeProgram launcher(bin_.path(), kLauncher, "while [ \"$1\" != /usr/bin/env ]; do shift; done; exec \"$@\"");
#else
  // The shift drops the leading -e, and the remaining words are run as a command.
  FakeProgram launcher(bin_.path(), kLauncher, "shift; exec \"$@\"");
#endif
  const fs::path seen = scripts_ / "seen.txt";
  // The variables are expanded when the script runs, so the file records the environment that
  // really reached it.
  testing::write_script(settings_.start_script_path, "echo \"$OAKBENCH_ELF|$OAKBENCH_PROJECT\" > " + seen.string());
  const auto run = start_board_script(settings_.start_script_path, 2s,
                                      {{"OAKBENCH_ELF", "/p/target/blink"}, {"OAKBENCH_PROJECT", "/p"}});
  EXPECT_TRUE(run.started) << run.log;
  // Polled, so the check does not depend on the script having ended when start_board_script
  // returns; fatal, because the read below needs the file.
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(seen); }, 5s));
  EXPECT_EQ(testing::read_file(seen), "/p/target/blink|/p\n");
}

TEST_F(BoardScriptsTest, StopScriptIsNotLookedUpOnPath) {
  // A decoy with the same name on PATH, told apart by its output.
  FakeProgram on_path(bin_.path(), "cleanup.sh", "echo wrong one");
  testing::write_script(scripts_ / "cleanup.sh", "echo right one");
  testing::ScopedCwd cwd(scripts_.path());
  // A name without a slash is what a PATH search would act on; here it must mean the file in the
  // working directory.
  settings_.stop_script_path = "cleanup.sh";
  running_ = true;
  click();
  EXPECT_FALSE(on_path.was_run());
  EXPECT_EQ(output_.get(), "✅ Stop Script Output:\nright one\n\n⚠️ Errors:\n");
}

TEST_F(BoardScriptsTest, APathWithQuoteSpaceAndSemicolonRunsExactlyThatFile) {
  // The fake launcher runs what it was handed, as a terminal would.
#ifdef __APPLE__
  FakeProgram launcher(bin_.path(), kLauncher, "for last in \"$@\"; do :; done; exec \"$last\"");
#else
  FakeProgram launcher(bin_.path(), kLauncher, "shift; exec \"$@\"");  // the words after -e
#endif
  // If this path were pasted into a shell command, the part after the semicolon would run as
  // "touch hacked.sh".
  const fs::path odd = scripts_ / "start \"board\"; touch hacked.sh";
  const fs::path marker = scripts_ / "marker";
  testing::write_script(odd, "echo ran > " + testing::sh_quote(marker.string()));
  settings_.start_script_path = odd;
  // Such a stray file would be created in the working directory, which is therefore the folder
  // checked at the end.
  testing::ScopedCwd cwd(scripts_.path());

  click();
  EXPECT_TRUE(running_);
  EXPECT_EQ(launcher.args().back(), odd.string());
  EXPECT_EQ(testing::read_file(marker), "ran\n");
  EXPECT_FALSE(fs::exists(scripts_ / "hacked.sh"));
}

#ifdef __APPLE__
// The path travels as an argument of the AppleScript, not inside its text, and "quoted form" turns
// it into one shell word for Terminal.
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
    // Empty means TERMINAL is not set.
    std::optional<std::string> terminal_env;
    std::vector<std::string> present;
    std::string used;
    std::string flag;
  };
  // The second row names a TERMINAL that is not present, so the search moves on to the fixed list.
  // gnome-terminal takes its command after "--", the others after "-e".
  const std::vector<Case> cases = {
      {"my-term", {"my-term", "x-terminal-emulator", "xterm"}, "my-term", "-e"},
      {"my-term", {"x-terminal-emulator", "gnome-terminal"}, "x-terminal-emulator", "-e"},
      {std::nullopt, {"gnome-terminal", "konsole", "xterm"}, "gnome-terminal", "--"},
      {std::nullopt, {"konsole", "xterm"}, "konsole", "-e"},
      {std::nullopt, {"xterm"}, "xterm", "-e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    // A fresh folder each time keeps the fakes of an earlier case off PATH; these locals take over
    // from the fixture's own overrides until the iteration ends.
    TempDir bin;
    testing::ScopedPath path({bin.path()});
    testing::ScopedEnv terminal("TERMINAL", c.terminal_env);
    std::vector<std::unique_ptr<FakeProgram>> fakes;
    for (const auto& name : c.present) fakes.push_back(std::make_unique<FakeProgram>(bin.path(), name));
    // The previous case left the flag true, and without this reset the click would stop the board
    // instead of starting it.
    running_ = false;
    click();
    EXPECT_TRUE(running_);
    for (const auto& fake : fakes) {
      // With sh -c, the word after the command fills $0 and the path becomes $1. Expanded inside
      // quotes, it is used as data and not parsed.
      if (fake->path().filename() == c.used) {
        // Never the path as a lone word, which xterm would give to a shell.
        EXPECT_EQ(fake->args(), (std::vector<std::string>{c.flag, "/bin/sh", "-c", "exec \"$1\"", "sh",
                                                          settings_.start_script_path.string()}));
      } else {
        EXPECT_FALSE(fake->was_run()) << fake->path();
      }
    }
  }
}

TEST_F(BoardScriptsTest, ATerminalThatStaysOpenIsLeftRunning) {
  // xterm keeps running for as long as its window is open.
  FakeProgram launcher(bin_.path(), "xterm", "echo window open; exec /bin/sleep 5");
  // The limit is far below the fake's five-second sleep, so the log holds what was printed while
  // the launcher was still open.
  click_board_button(running_, output_, settings_, 300ms);
  EXPECT_TRUE(running_);
  EXPECT_EQ(output_.get(), "✅ Start Script Output:\nwindow open\n\n⚠️ Errors:\n");
}

// A private X display for the object's lifetime, from Xvfb's own choice of
// a free display number.
class ScopedXvfb {
 public:
  // Starts the server with a pipe for its answer and blocks until a display number arrives or the
  // attempt fails. Failure raises nothing: display() stays empty, and the caller must check it.
  explicit ScopedXvfb(const fs::path& program) {
    // The read end is closed in the child on exec; the write end must stay inheritable, as the
    // server is given its number.
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program.string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "640x480x24", "-nolisten", "tcp"};
    // posix_spawn takes a null-terminated array of mutable pointers. They point into args, which
    // must not change or be destroyed before the call.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The pid is unspecified after a failed spawn, so it is reset to keep the loop and the
    // destructor from using it.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until its line feed. The 20-second limit
    // applies to each wait, not to the whole loop.
    while (pid_ > 0 && number.find('\n') == std::string::npos && ::poll(&readable, 1, 20000) > 0) {
      char buf[16];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      // The parent's write end is already closed, so a server that dies early gives end of file
      // here instead of a full timeout.
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Turns "99\n" into ":99"; a line with no digits before the line feed is refused.
    if (const auto end = number.find('\n'); end != std::string::npos && end > 0)
      display_ = ":" + number.substr(0, end);
  }
  // The guard matters: kill with pid 0 would signal the test's own process group. Waiting
  // afterwards reaps the child, so no zombie is left.
  ~ScopedXvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would end and reap the same process a second time.
  ScopedXvfb(const ScopedXvfb&) = delete;
  ScopedXvfb& operator=(const ScopedXvfb&) = delete;

  const std::optional<std::string>& display() const { return display_; }

 private:
  // Zero means there is no child to end.
  pid_t pid_ = 0;
  std::optional<std::string> display_;
};

TEST(BoardScriptInXterm, AQuoteOrSemicolonInThePathNeverRunsAsShellSyntax) {
  const auto xterm = testing::find_on_path("xterm");
  const auto xvfb = testing::find_on_path("Xvfb");
  if (!xterm || !xvfb) GTEST_SKIP() << "needs xterm and Xvfb (scripts/setup.sh installs them)";
  ScopedXvfb server(*xvfb);
  ASSERT_TRUE(server.display()) << "Xvfb did not start";
  testing::ScopedEnv display("DISPLAY", server.display());
  // The user's terminal is the real xterm; its shell fallback uses $SHELL.
  testing::ScopedEnv terminal("TERMINAL", xterm->string());
  testing::ScopedEnv shell("SHELL", "/bin/sh");
  TempDir scripts;
  testing::ScopedCwd cwd(scripts.path());
  const fs::path odd = scripts / "start \"board\"; touch hacked2";
  const fs::path marker = scripts / "marker";
  // Appends, so a script run twice would leave two lines and fail the exact comparison at the end.
  testing::write_script(odd, "echo ran >> " + testing::sh_quote(marker.string()));

  // Without execute permission the script cannot run; xterm given the path
  // alone would then have handed it to the shell. It is not even launched.
  fs::permissions(odd, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const auto refused = start_board_script(odd, 20s);
  EXPECT_FALSE(refused.started);
  EXPECT_NE(refused.log.find("is not executable (setting start_script_path)"), std::string::npos) << refused.log;
  EXPECT_FALSE(fs::exists(scripts / "hacked2"));
  EXPECT_FALSE(fs::exists(marker));

  fs::permissions(odd, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_TRUE(start_board_script(odd, 20s).started);
  // The script runs inside the xterm window in its own time, so its marker is waited for.
  EXPECT_TRUE(testing::wait_until([&] { return fs::exists(marker); }, 20s));
  EXPECT_EQ(testing::read_file(marker), "ran\n");
  EXPECT_FALSE(fs::exists(scripts / "hacked2"));
}

TEST_F(BoardScriptsTest, RelativeStartScriptIsHandedOverAbsolute) {
  FakeProgram launcher(bin_.path(), "xterm");
  testing::ScopedCwd cwd(scripts_.path());
  settings_.start_script_path = "riscv.sh";
  click();
  // Built from the current path, which can differ from scripts_.path() when the temporary folder
  // is reached through a symbolic link.
  EXPECT_EQ(launcher.args().back(), (fs::current_path() / "riscv.sh").string());
}
#endif

}  // namespace
}  // namespace oak::tooling

/*
 * Runs real programs through run_process, which blocks its caller, and checks the ProcessOutput it
 * returns. Most children are shell scripts; a FakeProgram is used where the test must know what
 * the child received or whether it ran at all. run_guarded adds a watchdog thread that acts
 * through the ProcessControl shared with the spec. Tests that stop a run themselves call
 * run_process directly and bring their own control.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "platform/process_report.hpp"
#include "support/fake_program.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

using namespace std::chrono_literals;
using testing::FakeProgram;
using testing::process_gone;
using testing::TempDir;

ProcessSpec shell(std::string script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::move(script)};
  return spec;
}

// Runs with a watchdog that stops the process after `limit`, so that a
// deadlock shows as a stopped run instead of a hung suite.
Result<ProcessOutput> run_guarded(ProcessSpec spec, std::chrono::milliseconds limit = 60s) {
  // The spec is a copy, so a control made here never reaches the caller's spec, and a spec used
  // for two runs gets a new one each time.
  if (!spec.control) spec.control = std::make_shared<ProcessControl>(200ms);
  auto control = spec.control;
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    // wait_until gives false only when the limit passes before `done` is set; only then is the
    // process stopped.
    if (!testing::wait_until([&] { return done.load(); }, limit)) control->stop();
  });
  auto result = run_process(spec);
  // Must come before the join, or the watchdog would sit out the whole limit.
  done = true;
  watchdog.join();
  return result;
}

// The fixed seed keeps a failing round trip reproducible.
std::string random_bytes(std::size_t size) {
  std::mt19937 gen(42);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(gen() & 0xFF);
  return bytes;
}

TEST(ProcessTest, PassesArgumentsWorkingDirectoryAndInputUnchanged) {
  TempDir dir;
  FakeProgram fake(dir.path(), "tool");
  std::filesystem::create_directories(dir / "work");
  // A shell would split, expand or drop several of these: the spaces, $HOME, the backquotes, the
  // empty word and the star.
  const std::vector<std::string> args = {"plain", "with space", "quote\"'; $HOME `id`", "", "line\nbreak", "*"};
  // The length is given because the literal holds a NUL, where a plain conversion would stop: 6 +
  // 1 + 5 + 1 = 13 bytes.
  const std::string input("binary\0input\xff", 13);

  ProcessSpec spec;
  spec.program = fake.path().string();
  spec.args = args;
  spec.working_directory = dir / "work";
  spec.stdin_bytes = input;
  auto run = run_guarded(spec);

  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_TRUE(run->status.success());
  EXPECT_EQ(fake.args(), args);
  // canonical resolves symbolic links, since the temporary directory may be reached through one.
  EXPECT_EQ(fake.cwd(), std::filesystem::canonical(dir / "work"));
  EXPECT_EQ(fake.stdin_bytes(), input);
}

TEST(ProcessTest, LooksProgramUpOnPathAndGivesNullInputByDefault) {
  TempDir dir;
  FakeProgram fake(dir.path(), "oak-fake-tool", "printf 'from fake'");
  testing::ScopedPath path({dir.path()});

  ProcessSpec spec;
  spec.program = "oak-fake-tool";
  auto run = run_guarded(spec);

  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_EQ(run->out, "from fake");
  // With no stdin_bytes set the child reads an immediate end of input and does not wait on this
  // process's own.
  EXPECT_EQ(fake.stdin_bytes(), "");
  EXPECT_EQ(fake.cwd(), std::filesystem::canonical(std::filesystem::current_path()));
}

TEST(ProcessTest, ReportsWhyAProgramCannotStart) {
  TempDir dir;
  FakeProgram fake(dir.path(), "tool");
  for (const auto& c : testing::start_failures(dir.path(), fake.path())) {
    SCOPED_TRACE(c.name);
    ProcessSpec spec;
    spec.program = c.program;
    spec.working_directory = c.cwd;
    auto run = run_process(spec);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().message, std::strerror(c.error));
  }
  EXPECT_FALSE(fake.was_run());
}

TEST(ProcessTest, TellsExitCodesAndSignalsApart) {
  struct Case {
    std::string script;
    int code;
    int signal;
    std::string described;
  };
  const std::vector<Case> cases = {
      {"exit 0", 0, 0, "exit status 0"},
      {"exit 3", 3, 0, "exit status 3"},
      {"kill -9 $$", 0, SIGKILL, "killed by signal 9 (SIGKILL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto run = run_guarded(shell(c.script));
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->status.signal, c.signal);
    // The code is compared only after a normal exit, as a process ended by a signal has no exit
    // code.
    if (c.signal == 0) EXPECT_EQ(run->status.code, c.code);
    EXPECT_EQ(run->status.success(), c.code == 0 && c.signal == 0);
    EXPECT_EQ(describe_exit(run->status), c.described);
  }
}

TEST(ProcessTest, CapturesOrDiscardsEachStreamSeparately) {
  auto spec = shell("printf out; printf err >&2");
  auto both = run_guarded(spec);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->out, "out");
  EXPECT_EQ(both->err, "err");

  // Only standard output changes mode; standard error must still be captured in the second run.
  spec.stdout_mode = OutputMode::Discard;
  auto err_only = run_guarded(spec);
  ASSERT_TRUE(err_only.ok());
  EXPECT_EQ(err_only->out, "");
  EXPECT_EQ(err_only->err, "err");
}

TEST(ProcessTest, AddsExtraVariablesToTheInheritedEnvironment) {
  testing::ScopedEnv inherited("OAK_INHERITED", std::string("kept"));
  testing::ScopedEnv replaced("OAK_REPLACED", std::string("old"));
  // The inner quotes keep "a b" one word, and the bars would show an empty variable as a gap.
  auto spec = shell("printf '%s|%s|%s' \"$OAK_INHERITED\" \"$OAK_REPLACED\" \"$OAK_EXTRA\"");
  // OAK_REPLACED is also in the inherited environment, so this checks that the extra value wins
  // over the old one.
  spec.extra_env = {{"OAK_EXTRA", "a b"}, {"OAK_REPLACED", "new"}};
  auto run = run_guarded(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "kept|new|a b");
}

TEST(ProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Standard error fills first: a reader that waits for the end of standard
  // output before reading standard error would hang here.
  auto run = run_guarded(shell("head -c 4000000 /dev/zero >&2; head -c 3000000 /dev/zero; head -c 1000 /dev/zero >&2"));
  ASSERT_TRUE(run.ok());
  // A stopped run still counts as ok, so a hang would not show in the check above.
  EXPECT_FALSE(run->stopped) << "the watchdog had to stop a hung run";
  EXPECT_EQ(run->out.size(), 3000000u);
  // 4000000 bytes before standard output is written and 1000 after it.
  EXPECT_EQ(run->err.size(), 4001000u);
}

// cat answers while it is still being fed, and both directions exceed what a pipe holds, so input
// must be written and output read in turns or at once.
TEST(ProcessTest, OneMegabyteOfInputRoundTrips) {
  const std::string input = random_bytes(1 << 20);
  ProcessSpec spec;
  spec.program = "/bin/cat";
  spec.stdin_bytes = input;
  auto run = run_guarded(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_FALSE(run->stopped) << "the watchdog had to stop a hung run";
  EXPECT_TRUE(run->out == input) << "got " << run->out.size() << " bytes";
}

TEST(ProcessTest, InputTheChildDoesNotReadIsDroppedQuietly) {
  // Writing to a pipe nobody reads must neither hang nor raise SIGPIPE here.
  auto spec = shell("printf done");
  // Far more than a pipe takes, so the write is still unfinished when the child ends. The run must
  // count as a success all the same.
  spec.stdin_bytes = random_bytes(1 << 20);
  auto run = run_guarded(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "done");
  EXPECT_TRUE(run->status.success());
}

TEST(ProcessTest, DeliversPiecesLiveAndTicksWhileRunning) {
  auto spec = shell("printf one; sleep 0.3; printf two >&2; sleep 0.3; printf three");
  std::string out_pieces;
  std::string err_pieces;
  int ticks = 0;
  spec.on_output = [&](OutputStream stream, std::string_view piece) {
    (stream == OutputStream::Out ? out_pieces : err_pieces).append(piece);
  };
  spec.on_tick = [&] { ++ticks; };
  // The sleeps last about 0.6 s, room for some twelve ticks. The test asks for just one, so a slow
  // machine does not fail it.
  spec.tick_interval = 50ms;
  auto run = run_guarded(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(out_pieces, "onethree");
  EXPECT_EQ(err_pieces, "two");
  // Pieces handed to on_output are also collected in the result.
  EXPECT_EQ(run->out, "onethree");
  EXPECT_GT(ticks, 0);
}

TEST(ProcessTest, StopEndsTheProcessAndWhatItStarted) {
  TempDir dir;
  const auto pid_file = dir / "grandchild.pid";
  // The script ends in `wait` so that the shell stays alive beside its background child. The path
  // is quoted because it becomes part of the script.
  auto spec = shell("/bin/sleep 1000 & echo $! > " + testing::sh_quote(pid_file.string()) + "; echo started; wait");
  auto control = std::make_shared<ProcessControl>(std::chrono::seconds(5));
  spec.control = control;

  // Starts as an error, so the ok() check below passes only if the runner stored a result.
  Result<ProcessOutput> run = Error{"not run"};
  // run_process blocks until the stop, so it needs a thread of its own.
  std::thread runner([&] { run = run_process(spec); });
  ASSERT_TRUE(testing::wait_until([&] { return !testing::read_file(pid_file).empty(); }));
  EXPECT_TRUE(control->running());
  const pid_t grandchild = std::stoi(testing::read_file(pid_file));
  control->stop();
  runner.join();

  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_TRUE(run->stopped);
  EXPECT_EQ(run->out, "started\n");
  EXPECT_FALSE(control->running());
  // Stopping must reach the background sleep as well, which this process cannot wait for and so
  // polls.
  EXPECT_TRUE(testing::wait_until([&] { return process_gone(grandchild); }, 10s));
}

TEST(ProcessTest, StopKillsAProcessThatIgnoresTermination) {
  auto spec = shell("trap '' TERM; echo ready; /bin/sleep 1000");
  auto control = std::make_shared<ProcessControl>(200ms);
  spec.control = control;
  // Stops from inside the output callback. "ready" is printed after the trap is set, so SIGTERM is
  // surely ignored and the 200 ms grace has to run out.
  spec.on_output = [&](OutputStream, std::string_view) { control->stop(); };
  auto run = run_process(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->stopped);
  EXPECT_EQ(run->status.signal, SIGKILL);
}

TEST(ProcessTest, StopBeforeStartRunsNothing) {
  TempDir dir;
  FakeProgram fake(dir.path(), "tool");
  ProcessSpec spec;
  spec.program = fake.path().string();
  spec.control = std::make_shared<ProcessControl>();
  // The stop is remembered by the control, so a run begun later ends as stopped, not as an error,
  // and starts no program.
  spec.control->stop();
  auto run = run_process(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->stopped);
  EXPECT_FALSE(fake.was_run());
}

TEST(ProcessTest, ChildInheritsNoOtherDescriptors) {
  // fd 9 open without close-on-exec, as a library might leave one.
  if (::fcntl(9, F_GETFD) != -1) GTEST_SKIP() << "descriptor 9 is already in use";
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  // dup2 clears close-on-exec on the new descriptor, so 9 would pass into the child unless
  // run_process keeps it out.
  ASSERT_EQ(::dup2(null_fd, 9), 9);
  ::close(null_fd);
  // Redirecting from a closed descriptor makes the command fail, which picks the else branch; the
  // shell's complaint goes to /dev/null.
  auto run = run_guarded(shell("if true <&9; then echo leaked; else echo clean; fi 2>/dev/null"));
  ::close(9);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->out, "clean\n");
}

TEST(ProcessTest, LeavesALongRunningLauncherRunning) {
  auto spec = shell("printf started; exec /bin/sleep 5");
  // The child lasts 5 s, well past this 1 s, so the run returns while it is still alive, with the
  // output gathered so far.
  spec.leave_running_after = 1s;
  auto run = run_guarded(spec);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->left_running);
  EXPECT_FALSE(run->stopped);
  EXPECT_EQ(run->out, "started");
}

TEST(ProcessTest, ALeftRunningChildIsDrainedAndReapedWhenItEnds) {
  // Both modes are tried because a child left running can block on its output only if nobody takes
  // it.
  for (const OutputMode mode : {OutputMode::Capture, OutputMode::Discard}) {
    SCOPED_TRACE(mode == OutputMode::Capture ? "captured" : "discarded");
    TempDir dir;
    const auto pid_file = testing::sh_quote((dir / "pid").string());
    const auto release = testing::sh_quote((dir / "release").string());
    // Once released it prints more than a pipe holds: undrained, it never ends.
    auto spec = shell("echo $$ > " + pid_file + "; while [ ! -e " + release + " ]; do /bin/sleep 0.05; done;" +
                      " head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2");
    spec.stdout_mode = mode;
    spec.stderr_mode = mode;
    // The child loops until the release file exists, so it cannot end before this time is up.
    spec.leave_running_after = 200ms;
    auto run = run_guarded(spec);
    ASSERT_TRUE(run.ok());
    EXPECT_TRUE(run->left_running);

    // The run may return before the shell has written its pid, so the file is polled.
    ASSERT_TRUE(testing::wait_until([&] { return !testing::read_file(dir / "pid").empty(); }));
    const pid_t pid = std::stoi(testing::read_file(dir / "pid"));
    EXPECT_FALSE(process_gone(pid)) << "the child was not left running";
    // The script only tests that the file exists, so empty content is enough to let it go on.
    testing::write_file(dir / "release", "");
    // Gone is not enough here: the child belongs to this process and would stay a zombie until
    // something waits for it.
    EXPECT_TRUE(testing::wait_until([&] { return testing::process_reaped(pid); }, 30s))
        << "the child is still running or a zombie";
  }
}

TEST(ProcessTest, HeaderNamesTheFailure) {
  EXPECT_EQ(tool_output_header("Output", ExitStatus{0, 0}), "✅ Output:\n");
  EXPECT_EQ(tool_output_header("Output", ExitStatus{101, 0}), "❌ Output (exit status 101):\n");
  // The number is built from the constant, while the name in brackets is fixed text.
  EXPECT_EQ(tool_output_header("Stop Script Output", ExitStatus{0, SIGSEGV}),
            "❌ Stop Script Output (killed by signal " + std::to_string(SIGSEGV) + " (SIGSEGV)):\n");
}

}  // namespace
}  // namespace oak

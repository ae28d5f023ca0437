/*
 * Drives build::run_project with a fake cargo script, and at the end with the real cargo, and
 * checks the log, the status line and the problems it leaves. A run starts at once and goes on in
 * a worker, which writes its output to the log while cargo prints. The final status and the
 * problems wait in gui_queue, so the tests first wait until the application is idle, then drain
 * the queue, and only then look at them. Stopping a run and destroying the application take the
 * same worker down early.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/my_app.hpp"
#include "build/manifest_search.hpp"
#include "build/problem_actions.hpp"
#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeProgram;
using testing::TempDir;

// Heads the log while a run is live, even when the manifest was there already. The result text
// replaces it at the end; a stopped run keeps it.
constexpr std::string_view kRunning = "📝 Auto-created Cargo.toml and running cargo...";

// A fake `cargo` alone on PATH, and the application that runs it.
class CargoRunnerTest : public ::testing::Test {
 protected:
  // Calling this again destroys the earlier fake before the new one is made, so a test can change
  // what cargo does between two runs. A test that never calls it has no cargo on PATH.
  void use_cargo(std::string_view body = "") { cargo_.emplace(bin_.path(), "cargo", body); }

  // Returns while the build is still going, so a caller must wait for the output or for busy to
  // clear before it judges the result.
  void start(const fs::path& path) { build::run_project(app_.build, app_.jobs, app_.build_cells(), ctx_, path); }
  bool running() const { return build::project_running(app_.build); }

  // Starts a run and waits for its worker to finish; returns the log.
  std::string run(const fs::path& path) {
    start(path);
    // ASSERT_TRUE can't be used here, since it returns no value from a function that must return a
    // string. After a timeout the log so far is returned and the failure is already recorded.
    EXPECT_TRUE(testing::wait_until_idle(app_.busy)) << "the worker did not finish";
    return app_.output.get();
  }

  // Members are built in this order: path_ takes its folder from bin_, so bin_ has to come first.
  TempDir bin_;
  TempDir work_;
  testing::ScopedPath path_{{bin_.path()}};
  std::optional<FakeProgram> cargo_;
  GuiContextHandle ctx_ = std::make_shared<GuiContext>();
  // Declared last and so destroyed first: a job that is still running is ended before PATH is
  // restored and the folders it works in are removed.
  MyApp app_;
};

TEST_F(CargoRunnerTest, RunsCargoInTheFolderOfTheNearestManifest) {
  use_cargo("printf 'hello\\n'; printf '   Compiling x\\n' >&2");
  const auto project = work_ / "project";
  testing::write_file(project / "Cargo.toml", "[package]\nname = \"x\"\n");
  testing::write_file(project / "src" / "main.rs", "fn main() {}\n");
  fs::create_directories(project / "sub" / "deeper");

  struct Case {
    const char* name;
    fs::path path;
  };
  // The missing path shows that the climb goes by the path's components: no-such-file.rs need not
  // exist for sub/ and then project/ to be tried.
  const std::vector<Case> cases = {
      {"folder with manifest", project},
      {"folder below one", project / "sub" / "deeper"},
      {"file path", project / "src" / "main.rs"},
      {"missing path", project / "sub" / "no-such-file.rs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is standard output, one separating newline, then standard error. As "hello\n"
    // ends its own line, the separator shows up as an empty line.
    EXPECT_EQ(run(c.path), "✅ Output:\nhello\n\n   Compiling x\n");
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before it is compared with the folder cargo ran in.
    EXPECT_EQ(cargo_->cwd(), fs::canonical(project));
    EXPECT_EQ(cargo_->args(), std::vector<std::string>{"run"});
    EXPECT_EQ(cargo_->stdin_bytes(), "") << "standard input must be empty";
    EXPECT_FALSE(app_.busy.get());
    EXPECT_FALSE(running());
  }
  EXPECT_EQ(cargo_->run_count(), 4);
}

// The status line tells the latest run from its start to its end; what it
// said before (a save, say) does not outlive the build.
TEST_F(CargoRunnerTest, TheStatusTellsHowTheLatestRunEnded) {
  const auto project = work_ / "blink";
  testing::write_file(project / "Cargo.toml", "[package]\nname = \"blink\"\n");
  // A diagnostic is a heading and its place. The errors case prints the warning once and the same
  // error twice and expects "2 errors, 1 warning", so equal diagnostics are counted, not merged.
  const std::string warning = "warning: unused variable: `x`\n --> src/main.rs:2:9\n";
  const std::string error = "error[E0425]: cannot find value `y` in this scope\n --> src/main.rs:3:5\n";
  struct Case {
    const char* name;
    std::string cargo;
    fs::path path;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"success", "exit 0", project, "✅ Build finished"},
      {"success with a warning", "printf '%s' " + testing::sh_quote(warning) + " >&2", project,
       "✅ Build finished with 1 warning"},
      {"errors", "printf '%s' " + testing::sh_quote(warning + error + error) + " >&2; exit 101", project,
       "❌ Build failed: 2 errors, 1 warning"},
      {"a failure without diagnostics", "exit 101", project, "❌ cargo ended with a failure: see the output"},
      {"no manifest", "exit 0", work_ / "empty",
       "❌ Cargo run failed: ❌ No Cargo.toml found in path hierarchy starting from: \"" + (work_ / "empty").string() +
           "\""},
  };
  // This folder is a sibling of blink/, so the upward search from it never meets blink's manifest.
  fs::create_directories(work_ / "empty");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_cargo(c.cargo);
    // A leftover message from before the run, which the start has to replace.
    app_.status.set("✅ Saved");
    start(c.path);
    // Read right after the start with no drain of the queue: the call itself sets this text, from
    // the last component of the path it was given.
    EXPECT_EQ(app_.status.get(), "🔧 Building " + c.path.filename().string() + "...");
    ASSERT_TRUE(testing::wait_until_idle(app_.busy));
    // Until the queue is drained the status still says that the build is going on.
    app_.gui_queue.run();
    EXPECT_EQ(app_.status.get(), c.status);
  }
}

TEST_F(CargoRunnerTest, CreatesTheManifestForABareSrcMainRs) {
  use_cargo();
  const auto project = work_ / "bare";
  testing::write_file(project / "src" / "main.rs", "fn main() {}\n");

  ::testing::internal::CaptureStdout();
  // The notice about the new manifest goes to this process's standard output, not to the log. The
  // run is waited for inside the capture, so the worker has written the notice before the capture
  // ends.
  const std::string log = run(project / "src" / "main.rs");
  const std::string printed = ::testing::internal::GetCapturedStdout();

  // Both streams are empty, which leaves the heading's newline and the separator.
  EXPECT_EQ(log, "✅ Output:\n\n");
  const std::string manifest = testing::read_file(project / "Cargo.toml");
  // The size is checked on its own because the comparison with kAutoManifest would still hold if
  // that text were changed.
  EXPECT_EQ(manifest.size(), 83u);
  EXPECT_EQ(manifest, build::kAutoManifest);
  EXPECT_EQ(printed, "✅ Wrote Cargo.toml to \"" + (project / "Cargo.toml").string() + "\"\n");
  EXPECT_EQ(cargo_->cwd(), fs::canonical(project));
  EXPECT_EQ(cargo_->args(), std::vector<std::string>{"run"});
}

TEST_F(CargoRunnerTest, APlainFolderWithoutManifestIsReportedExactly) {
  use_cargo();
  // The quotes in the name matter: the message puts the path in quotes and must escape those
  // inside it with backslashes.
  const auto folder = work_ / "plain \"folder\"";
  fs::create_directories(folder);
  // This main.rs lies directly in the folder, not in src/, so no manifest may be created for it.
  testing::write_file(folder / "main.rs", "fn main() {}\n");

  EXPECT_EQ(run(folder), "❌ Cargo run failed: ❌ No Cargo.toml found in path hierarchy starting from: \"" +
                             (work_ / "plain \\\"folder\\\"").string() + "\"");
  EXPECT_FALSE(fs::exists(folder / "Cargo.toml"));
  EXPECT_FALSE(cargo_->was_run());
}

TEST_F(CargoRunnerTest, EmbeddedHalAnywhereInTheManifestBuildsForRelease) {
  use_cargo();
  // The word stands only in a comment, so the manifest is searched as text and not read as TOML.
  // The match changes cargo's arguments from `run` to `build --release`.
  testing::write_file(work_ / "Cargo.toml", "[package]\nname = \"fw\"\n# embedded-hal is added later\n");
  run(work_.path());
  EXPECT_EQ(cargo_->args(), (std::vector<std::string>{"build", "--release"}));
}

TEST_F(CargoRunnerTest, MissingCargoIsReportedWithTheSystemsReason) {
  // There is no use_cargo here, so PATH leads only to an empty folder and starting cargo fails
  // with ENOENT.
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  EXPECT_EQ(run(work_.path()), std::string("❌ Cargo run failed: ") + std::strerror(ENOENT) +
                                  "\n⚠️ cargo is not installed. Install Rust with rustup: https://rustup.rs");
  EXPECT_FALSE(app_.busy.get());
  // The job stays in app_.build after its worker has finished, so the outcome can be read without
  // draining the queue. It names the kind of failure, which spares callers from searching the log
  // text.
  ASSERT_TRUE(app_.build.job);
  const std::optional<build::BuildOutcome> outcome = app_.build.job->outcome();
  ASSERT_TRUE(outcome);
  const build::SetupError* setup = outcome->setup_error();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->problem, build::SetupProblem::tool_missing);
}

TEST_F(CargoRunnerTest, AFailedBuildIsNotReportedAsSuccess) {
  use_cargo("printf 'partial'; printf 'error[E0308]: mismatched types' >&2; exit 101");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  // Neither stream ends with a newline. The one after "partial" is the separator, and nothing is
  // added at the end.
  EXPECT_EQ(run(work_.path()), "❌ Output (exit status 101):\npartial\nerror[E0308]: mismatched types");
}

TEST_F(CargoRunnerTest, InvalidUtf8IsReplaced) {
  // Octal 377 is the byte FF, which UTF-8 never uses, and 303 is C3, which opens a two-byte
  // sequence that never gets its second byte. Each becomes one U+FFFD, the bytes EF BF BD.
  use_cargo("printf 'a\\377b'; printf '\\303' >&2");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  // The literal is split before the b because a hex escape takes in every hex digit that follows,
  // and b is one.
  EXPECT_EQ(run(work_.path()), "✅ Output:\na\xEF\xBF\xBD" "b\n\xEF\xBF\xBD");
}

TEST_F(CargoRunnerTest, ShowsOutputLiveThenTheResult) {
  const auto go = work_ / "go";
  // The script holds after its first line until the file `go` appears, so the checks in between
  // see a run that is certainly not over. It calls sleep by its full path because PATH holds only
  // the fake's folder.
  use_cargo("echo first; while [ ! -e " + testing::sh_quote(go.string()) + " ]; do /bin/sleep 0.05; done; echo second");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");

  start(work_.path());
  EXPECT_TRUE(app_.busy.get());
  EXPECT_TRUE(running());
  ASSERT_TRUE(testing::wait_until([&] { return app_.output.get() == std::string(kRunning) + "\nfirst\n"; }))
      << app_.output.get();
  EXPECT_TRUE(app_.busy.get());
  // Output that arrives from the worker has to ask for a repaint, or the window would not show it
  // until something else redraws it.
  EXPECT_TRUE(ctx_->take_repaint_request());

  testing::write_file(go, "");
  ASSERT_TRUE(testing::wait_until_idle(app_.busy));
  // The result replaces the live text, running line included. The last newline is the separator
  // before an empty standard error.
  EXPECT_EQ(app_.output.get(), "✅ Output:\nfirst\nsecond\n\n");
}

TEST_F(CargoRunnerTest, StopEndsANeverEndingRun) {
  // With exec the sleep takes the shell's place, so one process is left, and it won't end in the
  // test's time unless it is killed.
  use_cargo("echo tick; exec /bin/sleep 1000");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");

  start(work_.path());
  // Stopping before the output has arrived could leave "tick" out of the log that is compared
  // below.
  ASSERT_TRUE(testing::wait_until([&] { return app_.output.get().find("tick") != std::string::npos; }));
  EXPECT_TRUE(running());
  build::stop_project(app_.build);
  ASSERT_TRUE(testing::wait_until_idle(app_.busy));
  // A stopped run keeps its live log and gains one closing line; no result text takes its place.
  EXPECT_EQ(app_.output.get(), std::string(kRunning) + "\ntick\n⏹ Stopped.");
  EXPECT_FALSE(running());
  app_.gui_queue.run();
  EXPECT_EQ(app_.status.get(), "⏹ Build stopped");

  // A later run starts afresh.
  use_cargo("echo again");
  EXPECT_EQ(run(work_.path()), "✅ Output:\nagain\n\n");
}

// A program the model wrote may print without end; the log must not grow
// with it, before or after Stop, and must still show how it began and what
// it printed last.
TEST_F(CargoRunnerTest, AProgramThatPrintsForeverKeepsTheLogBounded) {
  constexpr std::size_t kMax = 256 * 1024;
  app_.settings.max_log_bytes = kMax;
  use_cargo("echo first line; exec /usr/bin/yes 'and again'");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");

  start(work_.path());
  // The marker appears once the log has passed its limit and lost its middle, so the looks that
  // follow test a log that is being trimmed.
  ASSERT_TRUE(testing::wait_until([&] { return app_.output.get().find(" bytes dropped …") != std::string::npos; }))
      << app_.output.get().size();
  for (int look = 0; look < 20; ++look) {
    const std::string live = app_.output.get();
    ASSERT_LE(live.size(), kMax);
    // rfind with position 0 only tries the very start, so this is a starts-with test: however much
    // is dropped, the first lines stay.
    EXPECT_EQ(live.rfind(std::string(kRunning) + "\nfirst line\nand again\n", 0), 0u);
  }
  build::stop_project(app_.build);
  ASSERT_TRUE(testing::wait_until_idle(app_.busy));
  const std::string log = app_.output.get();
  // The closing line is allowed on top of the limit.
  EXPECT_LE(log.size(), kMax + std::string_view("\n⏹ Stopped.").size());
  // A whole line follows the marker, so the kept tail begins at a line's start and not in the
  // middle of one.
  EXPECT_NE(log.find(" bytes dropped …\nand again\n"), std::string::npos);
  // The program was killed mid-line, maybe: its last line may be cut short.
  const std::string_view stopped = "\n⏹ Stopped.";
  ASSERT_TRUE(log.ends_with(stopped)) << ::testing::PrintToString(log.substr(log.size() - 60));
  const std::string_view before = std::string_view(log).substr(0, log.size() - stopped.size());
  // Without a newline rfind returns npos, and npos + 1 wraps to 0, which takes the whole text. A
  // cut line such as "and ag" passes the check below, and so does an empty one.
  const std::string_view last_line = before.substr(before.rfind('\n') + 1);
  EXPECT_TRUE(std::string_view("and again").starts_with(last_line)) << last_line;
}

TEST_F(CargoRunnerTest, AProgramThatPrintsALotLeavesABoundedResult) {
  constexpr std::size_t kMax = 256 * 1024;
  app_.settings.max_log_bytes = kMax;
  // Each stream carries a single line of 3,000,000 letters between short marks, more than eleven
  // times the limit of 262,144 bytes. There is no line end inside to cut at, so the trimming must
  // also work within a line.
  use_cargo("echo START; /usr/bin/head -c 3000000 /dev/zero | /usr/bin/tr '\\0' x; echo; echo END; "
            "echo ERRSTART >&2; /usr/bin/head -c 3000000 /dev/zero | /usr/bin/tr '\\0' y >&2; echo ERREND >&2");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  const std::string log = run(work_.path());
  // The two streams share the limit; only the heading and the separator may come on top of it.
  EXPECT_LE(log.size(), kMax + std::string_view("✅ Output:\n\n").size());
  EXPECT_EQ(log.rfind("✅ Output:\nSTART\nxxx", 0), 0u);
  // The end of standard output meets the start of standard error, so each stream keeps its own
  // beginning and end. Cutting the joined text once in the middle would lose this seam.
  EXPECT_NE(log.find("x\nEND\n\nERRSTART\nyyy"), std::string::npos);
  EXPECT_TRUE(log.ends_with("yERREND\n"));
  EXPECT_NE(log.find(" bytes dropped …"), std::string::npos);
}

// Colours and titles of a hostile program are dropped, never shown as text,
// however the pieces of output fall.
TEST_F(CargoRunnerTest, EscapeSequencesNeverReachTheLog) {
  const auto go = work_ / "go";
  // The first printf opens two colour codes and the pause splits "error" into two writes. The
  // title sequence is cut as well: it opens with "ti" and is closed by the byte 007 only after
  // `go` exists.
  use_cargo("printf '\\033[1m\\033[91merr'; /bin/sleep 0.1; printf 'or\\033[0m: x\\n\\033]0;ti'; "
            "while [ ! -e " + testing::sh_quote(go.string()) + " ]; do /bin/sleep 0.05; done; "
            "printf 'tle\\007done\\n'; printf '\\033[33mwarning\\033[m\\n' >&2");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  start(work_.path());
  // The title is still open here, so its "ti" must be held back rather than shown.
  ASSERT_TRUE(testing::wait_until([&] { return app_.output.get() == std::string(kRunning) + "\nerror: x\n"; }))
      << app_.output.get();
  testing::write_file(go, "");
  ASSERT_TRUE(testing::wait_until_idle(app_.busy));
  // Once the title is closed, all of it is gone and the text after it, "done", is kept. Standard
  // error loses its colour codes too.
  EXPECT_EQ(app_.output.get(), "✅ Output:\nerror: x\ndone\n\nwarning\n");
}

TEST_F(CargoRunnerTest, StopWithNothingRunningDoesNothing) {
  // Called before any run, so stop_project has to cope with a state in which nothing was ever
  // started.
  build::stop_project(app_.build);
  EXPECT_FALSE(running());
  EXPECT_FALSE(app_.busy.get());
}

// The diagnostics of a finished build: an error and a warning.
constexpr char kTwoProblems[] =
    "warning: unused variable: `s`\n --> src/main.rs:2:9\n\n"
    "error[E0425]: cannot find value `x` in this scope\n --> src/main.rs:3:20\n";

std::vector<std::string> codes_and_lines(const build::BuildResult* result) {
  std::vector<std::string> found;
  if (!result) return found;
  for (const auto& d : result->report.diagnostics) found.push_back(d.code + "@" + std::to_string(d.line));
  return found;
}

TEST_F(CargoRunnerTest, TheProblemsViewTakesEachFinishedBuildOnceOnTheGuiThread) {
  use_cargo("printf '%s' " + testing::sh_quote(kTwoProblems) + " >&2; exit 101");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  const auto& problems = app_.build.problems;

  (void)run(work_.path());
  EXPECT_EQ(problems.result(), nullptr) << "the outcome waits in the queue until the GUI thread drains it";
  // Taken before the drain, so the checks below can tell that one finished build raises the number
  // by exactly one and that a second drain adds nothing.
  const auto generation = problems.generation();
  app_.gui_queue.run();
  EXPECT_EQ(codes_and_lines(problems.result()), (std::vector<std::string>{"@2", "E0425@3"}));
  EXPECT_EQ(problems.generation(), generation + 1);
  app_.gui_queue.run();
  EXPECT_EQ(problems.generation(), generation + 1) << "taken once";

  // The next run clears them as it starts; a stopped run leaves none.
  use_cargo("exec /bin/sleep 1000");
  start(work_.path());
  // Checked with no drain in between: the start itself clears the old problems, so they are not
  // shown beside a newer build.
  EXPECT_EQ(problems.result(), nullptr);
  build::stop_project(app_.build);
  ASSERT_TRUE(testing::wait_until_idle(app_.busy));
  // Drained after the stop as well, so that anything the stopped run had queued would show up in
  // the next check.
  app_.gui_queue.run();
  EXPECT_EQ(problems.result(), nullptr);
}

// Without a real cargo: what a program prints on standard output is never a
// problem, however it reads, and the log keeps both streams as before.
TEST_F(CargoRunnerTest, ProblemsAreReadFromCargosStreamOnly) {
  // Standard output imitates diagnostics and cargo's "Running" line, while the two real problems
  // go to standard error. If both streams were read, E0308@9 would turn up in the list.
  use_cargo("printf 'warning: battery low\\nerror[E0308]: mismatched types\\n --> src/main.rs:9:1\\n"
            "    Running self-test\\n'; printf '%s' " + testing::sh_quote(kTwoProblems) + " >&2; exit 101");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");
  const std::string log = run(work_.path());
  EXPECT_EQ(log, std::string("❌ Output (exit status 101):\nwarning: battery low\nerror[E0308]: mismatched types\n"
                             " --> src/main.rs:9:1\n    Running self-test\n\n") + kTwoProblems);
  app_.gui_queue.run();
  EXPECT_EQ(codes_and_lines(app_.build.problems.result()), (std::vector<std::string>{"@2", "E0425@3"}));
}

TEST_F(CargoRunnerTest, ARunOvertakenByALaterOneLeavesThatOnesProblems) {
  const auto first = work_ / "first";
  const auto go = work_ / "go";
  const std::string overtaken = "error[E0001]: the first run\n --> src/main.rs:1:1\n";
  const std::string latest = "error[E0002]: the second run\n --> src/main.rs:5:1\n";
  // One script plays both runs, told apart by the file `first`. The first run creates it, prints
  // "waiting" and holds until `go` exists; the second finds it, reports E0002 and ends at once.
  use_cargo("if [ -e " + testing::sh_quote(first.string()) + " ]; then printf '%s' " + testing::sh_quote(latest) +
            " >&2; exit 101; fi; : > " + testing::sh_quote(first.string()) + "; echo waiting; while [ ! -e " +
            testing::sh_quote(go.string()) + " ]; do /bin/sleep 0.05; done; printf '%s' " +
            testing::sh_quote(overtaken) + " >&2; exit 101");
  testing::write_file(work_ / "Cargo.toml", "[package]\n");

  start(work_.path());
  // "waiting" is printed after `first` is created, so from here on a new run is sure to take the
  // short branch.
  ASSERT_TRUE(testing::wait_until([&] { return app_.output.get().find("waiting") != std::string::npos; }));
  start(work_.path());
  ASSERT_TRUE(testing::wait_until([&] { return !running(); }));
  // Written only when the latest run is over, so an overtaken run still waiting for it finishes
  // last. Its E0001@1 must not then replace E0002@5.
  testing::write_file(go, "");
  // running() is already false while the overtaken worker may still be busy, so the count of jobs
  // is what tells that both are done.
  ASSERT_TRUE(testing::wait_until([&] { return app_.jobs.running() == 0; }));
  app_.gui_queue.run();
  EXPECT_EQ(codes_and_lines(app_.build.problems.result()), std::vector<std::string>{"E0002@5"});
}

// Stays the reaper of orphaned descendants for its lifetime, so that a
// killed grandchild can be reaped here rather than linger as a zombie that
// keeps its process group in existence.
class ScopedSubreaper {
 public:
  ScopedSubreaper() { ok_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~ScopedSubreaper() {
    // Clears the flag instead of restoring an earlier value, so two of these objects must not
    // overlap in one process.
    if (ok_) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Closing the window while cargo runs: the destructor stops the job and
// returns, and nothing of cargo's process group is left.
TEST(CargoRunnerShutdownTest, DestroyingTheAppEndsCargosWholeProcessGroup) {
  TempDir bin;
  TempDir work;
  testing::ScopedPath path({bin.path()});
  ScopedSubreaper subreaper;
  ASSERT_TRUE(subreaper.ok()) << std::strerror(errno);
  const fs::path ids = work / "ids";
  // The shell (its group's leader) waits on a child in its own group.
  FakeProgram cargo(bin.path(), "cargo",
                    "/bin/sleep 1000 & echo $$ $! > " + testing::sh_quote(ids.string() + ".part") + "; /bin/mv " +
                        testing::sh_quote(ids.string() + ".part") + " " + testing::sh_quote(ids.string()) + "; wait");
  testing::write_file(work / "Cargo.toml", "[package]\n");

  auto app = std::make_unique<MyApp>();
  // This copy is read after the application is gone and must show the line added during shutdown,
  // so it has to share its text with app->output.
  const LogCell log = app->output;
  build::run_project(app->build, app->jobs, app->build_cells(), std::make_shared<GuiContext>(), work.path());
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(ids); }));
  pid_t shell = 0;
  pid_t sleeper = 0;
  std::ifstream(ids) >> shell >> sleeper;
  ASSERT_GT(shell, 0);
  ASSERT_GT(sleeper, 0);
  // Asked while the sleeper is alive, since a process that has been reaped has no group to report.
  const pid_t group = ::getpgid(sleeper);
  ASSERT_EQ(group, shell) << "the child runs in cargo's process group";

  // The log is checked right after this with no wait, so the destructor must not return before the
  // worker has written its last line.
  app.reset();

  EXPECT_TRUE(log.get().ends_with("⏹ Stopped.")) << log.get();
  // Every orphan of the group is ours to reap once it has ended: the sleeper
  // once killed (alive, it never is), and the shell's `mv`, which may still
  // be ending when the ids appear, since the rename comes before its exit.
  const bool gone = testing::wait_until([&] {
    int status = 0;
    // A negative id means any child in that group, and WNOHANG keeps the call from blocking. The
    // loop takes all that have ended, since one zombie is enough to keep the group in existence.
    while (::waitpid(-group, &status, WNOHANG) > 0) {
    }
    // Signal 0 sends nothing and only asks whether the group exists; ESRCH is the answer that it
    // is gone.
    return ::kill(-group, 0) != 0 && errno == ESRCH;
  });
  EXPECT_TRUE(gone) << "process group " << group << " outlived the window";
  // Keeps a failed test from leaving a sleep behind for 1000 seconds.
  if (!gone) ::kill(-group, SIGKILL);
}

TEST(CargoRunnerRealTest, BuildsAndRunsAHostProject) {
  if (!testing::find_on_path("cargo")) GTEST_SKIP() << "cargo is not on PATH; the real build is not tried";
  TempDir work;
  testing::write_file(work / "hello" / "Cargo.toml",
                      "[package]\nname = \"hello\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
  // The program reads its input to the end, so it would hang if cargo's standard input were left
  // open. Printing 0 bytes proves that it was empty.
  testing::write_file(work / "hello" / "src" / "main.rs",
                      "use std::io::Read;\n"
                      "fn main() {\n"
                      "    let mut input = String::new();\n"
                      "    std::io::stdin().read_to_string(&mut input).unwrap();\n"
                      "    println!(\"hello from cargo, {} bytes of input\", input.len());\n"
                      "}\n");
  MyApp app;
  build::run_project(app.build, app.jobs, app.build_cells(), std::make_shared<GuiContext>(),
                     work / "hello" / "src" / "main.rs");
  // A real compile may take far longer than a script, hence the limit of five minutes.
  ASSERT_TRUE(testing::wait_until_idle(app.busy, std::chrono::minutes(5)));
  const std::string log = app.output.get();
  EXPECT_EQ(log.rfind("✅ Output:\nhello from cargo, 0 bytes of input\n\n", 0), 0u) << log;
  EXPECT_NE(log.find("Compiling hello"), std::string::npos) << log;
}

// A host crate of its own under `cargo run`: the program's output, however
// much it looks like cargo's, makes no Problems, and cargo's own still do.
TEST(CargoRunnerRealTest, ProblemsComeFromCargoNotFromTheProgramsOutput) {
  if (!testing::find_on_path("cargo")) GTEST_SKIP() << "cargo is not on PATH; the real build is not tried";
  const std::string unused = "    let unused = 1;\n";
  // Each unused variable makes one real warning, so the last case, with two of them, expects 2.
  // The first case also prints an error line to standard error, the stream cargo itself writes to,
  // and that must not count either.
  const struct {
    const char* name;
    std::string body;          // of main
    std::string stdout_text;   // what it prints
    int warnings;              // unused variables: cargo's real warnings
  } cases[] = {
      {"messages that start like cargo's",
       unused + "    println!(\"warning: battery low\");\n    println!(\"error: sensor 3 timed out\");\n"
                "    eprintln!(\"error: sensor 4 timed out\");\n",
       "warning: battery low\nerror: sensor 3 timed out\n", 1},
      {"a report shaped like rustc's",
       unused + "    println!(\"error[E0308]: mismatched types\\n --> src/main.rs:2:5\\n  |\\n2 |     let unused = 1;\\n  |     ^^^ expected `u8`\\n\");\n",
       "error[E0308]: mismatched types\n --> src/main.rs:2:5\n  |\n2 |     let unused = 1;\n  |     ^^^ expected `u8`\n\n", 1},
      {"a line like cargo's Running before cargo's own output",
       unused + "    let also_unused = 2;\n    println!(\"    Running self-test\");\n",
       "    Running self-test\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    testing::write_file(work / "probe" / "Cargo.toml",
                        "[package]\nname = \"probe\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
    testing::write_file(work / "probe" / "src" / "main.rs", "fn main() {\n" + c.body + "}\n");
    MyApp app;
    build::run_project(app.build, app.jobs, app.build_cells(), std::make_shared<GuiContext>(), work / "probe");
    ASSERT_TRUE(testing::wait_until_idle(app.busy, std::chrono::minutes(5)));
    app.gui_queue.run();
    ASSERT_NE(app.build.problems.result(), nullptr);
    const std::string log = app.output.get();
    // The log is as it was: the program's output, then cargo's.
    EXPECT_EQ(log.rfind("✅ Output:\n" + c.stdout_text + "\n", 0), 0u) << log;
    // The search starts beyond the length of the program's text, so that cargo's line is looked
    // for after it.
    EXPECT_NE(log.find("Compiling probe", c.stdout_text.size()), std::string::npos) << log;
    const build::DiagnosticReport& report = app.build.problems.result()->report;
    EXPECT_EQ(report.errors, 0) << log;
    EXPECT_EQ(report.warnings, c.warnings) << log;
    for (const build::Diagnostic& d : report.diagnostics) {
      EXPECT_TRUE(d.message.starts_with("unused variable")) << d.message;
      EXPECT_EQ(d.file, "src/main.rs");
    }
    EXPECT_FALSE(app.build.problems.result()->setup_error);
  }
}

// A board project on a machine without the board's target: the log and the
// status end with what to do, the outcome says so, and the model is not asked.
TEST(CargoRunnerRealTest, ABoardBuildWithoutItsTargetSaysWhatToDo) {
  if (!testing::find_on_path("cargo")) GTEST_SKIP() << "cargo is not on PATH; the real build is not tried";
  TempDir work;
  testing::write_file(work / "board" / "Cargo.toml",
                      "[package]\nname = \"board\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
  // This setting makes a plain cargo run build for the board, so the test needs no extra
  // arguments.
  testing::write_file(work / "board" / ".cargo" / "config.toml", "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\n");
  testing::write_file(work / "board" / "src" / "main.rs",
                      "#![no_std]\n#![no_main]\n#[panic_handler]\nfn panic(_: &core::panic::PanicInfo) -> ! { loop {} }\n");
  MyApp app;
  build::run_project(app.build, app.jobs, app.build_cells(), std::make_shared<GuiContext>(), work / "board");
  ASSERT_TRUE(testing::wait_until_idle(app.busy, std::chrono::minutes(5)));
  const std::string log = app.output.get();
  // Only a missing target gives E0463 here; with the target installed there is nothing to check.
  if (log.find("E0463") == std::string::npos) GTEST_SKIP() << "the board's target is installed here: " << log;
  const std::string text = "⚠️ The board's target is not installed. Run: rustup target add riscv64imac-unknown-none-elf";
  EXPECT_TRUE(log.ends_with("previous error\n" + text)) << log;
  const std::optional<build::BuildOutcome> outcome = app.build.job->outcome();
  ASSERT_TRUE(outcome && outcome->setup_error());
  EXPECT_EQ(outcome->setup_error()->problem, build::SetupProblem::target_missing);

  app.gui_queue.run();
  ASSERT_NE(app.build.problems.result(), nullptr);
  // The advice takes the place of the usual count of errors in the status.
  EXPECT_EQ(app.status.get(), text);
  EXPECT_EQ(app.build.problems.result()->report.errors, 1) << "rustc's E0463 is still shown";
  // One error is listed, yet the model is not offered: no change to the source can install a
  // target.
  EXPECT_FALSE(build::can_fix_with_model(app.build.problems, false));
}

}  // namespace
}  // namespace oak

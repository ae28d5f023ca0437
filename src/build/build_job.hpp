#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "build/build_result.hpp"
#include "build/problems.hpp"
#include "util/gui_context.hpp"
#include "util/job.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak::build {

// What one cargo run leaves behind besides the log's text.
struct BuildOutcome {
  // Which run_project() call this was, so that a run overtaken by a later
  // one does not replace that one's problems.
  std::uint64_t run = 0;
  // What the build found; only when cargo ran to its end.
  std::shared_ptr<const BuildResult> result;
  // One line for the status bar: how the run ended.
  std::string summary;
  // Cargo ran to its end and said it succeeded.
  bool succeeded = false;

  // Why the build cannot succeed until the machine or the project's setup
  // is changed; none for a build the program's code decides.
  const SetupError* setup_error() const { return result && result->setup_error ? &*result->setup_error : nullptr; }
};

using BuildJob = Job<BuildOutcome>;

// The window's build state: its latest run and the Problems view fed by it.
// GUI thread only.
struct BuildState {
  std::shared_ptr<BuildJob> job;
  // The diagnostics of the last finished build, for the Problems view and
  // the editors' marks.
  Problems problems;
  // run_project() calls so far.
  std::uint64_t runs = 0;
  // The project a save or a generation last wrote the board's files into.
  std::optional<std::filesystem::path> last_saved_project;
  // Told of every finished build's result after the Problems view is (the
  // memory report reads the program it linked).
  std::function<void(const std::shared_ptr<const BuildResult>&)> on_result;
};

// The window's cells a run reports into.
struct BuildCells {
  LogCell output;
  // Set from the start until the run's outcome is stored.
  SharedCell<bool> busy;
  // The log keeps at most this much of cargo's output.
  std::size_t max_log_bytes = 16 * 1024 * 1024;
  // Told what to do when a build fails for its setup.
  SharedCell<std::string> status;
};

// Builds or runs the project around `path` on a job of `jobs`: the log shows
// cargo's output live and then the result; once the outcome reaches the GUI
// thread through the runner's queue, the Problems view shows its
// diagnostics. Stopping the job ends cargo's whole process group.
// The status tells the run from its start to its end (a setup problem,
// see classify_setup_error, with what to do; it ends the log too);
// `hal_path` is the setting a missing HAL is told by.
void run_project(BuildState& state, JobRunner& jobs, const BuildCells& cells, const GuiContextHandle& ctx,
                 const std::filesystem::path& path, const std::filesystem::path& hal_path = {});

// Ends the running cargo process and everything it started; the log then
// shows its output so far and "⏹ Stopped.".
void stop_project(BuildState& state);

// From run_project until its outcome is stored (the log holds the result by then).
bool project_running(const BuildState& state);

// Everything one run's worker is handed.
struct CargoWork {
  std::filesystem::path path;
  BuildCells cells;
  GuiContextHandle ctx;
  // Builds as a run would, but never starts the program (`cargo build`).
  bool build_only = false;
  // `cargo build --release` whatever the manifest: the program for the board.
  bool release_build = false;
  std::filesystem::path hal_path;
};

// The worker's body: finds or creates the manifest, runs cargo with its
// output shown live until `stop` is requested, and leaves the final text in
// the log before it returns. Nothing escapes it.
BuildOutcome run_cargo_worker(const CargoWork& work, std::stop_token stop);

// The status line for a run that ended with `exit_ok` (none: cargo did not
// run to its end) and `report`.
std::string build_summary(std::optional<bool> exit_ok, const DiagnosticReport& report);

}  // namespace oak::build

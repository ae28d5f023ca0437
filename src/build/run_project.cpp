/*
 * Runs cargo as a background job and brings its outcome back to the build state and the status
 * line. Each start takes a number that travels with the outcome, so the result of an earlier run
 * cannot overwrite that of a later one.
 */
#include "build/build_job.hpp"
#include "build/cargo_texts.hpp"

namespace oak::build {
namespace {

// "a/b/" has no file name after its last separator, so the parent's is used: "b". A root has
// neither and is shown as it is.
std::string folder_name(const std::filesystem::path& path) {
  const std::filesystem::path normal = path.lexically_normal();
  const std::filesystem::path name = normal.has_filename() ? normal.filename() : normal.parent_path().filename();
  return name.empty() ? path.string() : name.string();
}

}  // namespace

void run_project(BuildState& state, JobRunner& jobs, const BuildCells& cells, const GuiContextHandle& ctx,
                 const std::filesystem::path& path, const std::filesystem::path& hal_path) {
  const std::uint64_t run = ++state.runs;
  cells.output.set(std::string(kRunningCargoText));
  cells.status.set("🔧 Building " + folder_name(path) + "...");
  state.problems.clear();
  CargoWork work{.path = path, .cells = cells, .ctx = ctx, .hal_path = hal_path};
  // Captures by value, so the job has its own copies of the paths and cells after this function
  // returns.
  auto work_fn = [work, run](std::stop_token stop) {
    BuildOutcome outcome = run_cargo_worker(work, std::move(stop));
    outcome.run = run;
    return outcome;
  };
  // The queue is drained by the window that owns `state`, only while it exists.
  auto then = [&state, status = cells.status](const BuildOutcome& outcome) {
    // A newer run has started since; its messages and cleared problems must stand.
    if (outcome.run != state.runs) return;
    state.problems.take(outcome.result);
    if (state.on_result) state.on_result(outcome.result);
    // A setup error's advice goes before the summary, and an empty summary leaves the status as it
    // was.
    if (const SetupError* setup = outcome.setup_error())
      status.set(setup->text);
    else if (!outcome.summary.empty())
      status.set(outcome.summary);
  };
  auto no_thread = [output = cells.output, run] {
    output.set("❌ Cargo run failed: no thread could be started for it");
    return BuildOutcome{run, nullptr, "❌ Cargo run failed: no thread could be started for it"};
  };
  state.job = jobs.start<BuildOutcome>(std::move(work_fn), std::move(then), {.busy = cells.busy}, std::move(no_thread));
}

void stop_project(BuildState& state) {
  if (state.job) state.job->stop();
}

bool project_running(const BuildState& state) { return state.job && !state.job->finished(); }

}  // namespace oak::build

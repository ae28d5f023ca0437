#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "build/build_job.hpp"
#include "build/build_result.hpp"
#include "codegen/codegen_state.hpp"
#include "codegen/request_task.hpp"
#include "tooling/project_files.hpp"
#include "util/job.hpp"

namespace oak::runfix {

// What came of a whole Run & Fix loop.
struct LoopOutcome {
  enum class Kind { builds, gave_up, stopped, failed } kind = Kind::failed;
  // Also what the status line says.
  std::string status;
  int rounds = 0;
  // The last round's build, for the Problems view; none when no build ran
  // to its end.
  std::shared_ptr<const build::BuildResult> last_build;
  // The longest time from a round's build ending to the next round's request
  // starting: what the loop itself adds between rounds.
  std::chrono::microseconds longest_gap{0};
};

using LoopJob = Job<LoopOutcome>;

// Everything one loop is handed. Runs on its worker thread; what the GUI
// must take up (code for open tabs, a new manifest) goes through `to_gui`.
struct LoopTask {
  // The first round's request; later rounds send a fix prompt the same way.
  RequestTask request;
  // The default protocol sends nothing but the prompt, so a fix carries the
  // program itself.
  bool prompt_carries_program = false;
  int max_fix_rounds = 3;
  std::filesystem::path hal_path;
  build::BuildCells build;
  std::uint64_t max_open_bytes = 32 * 1024 * 1024;
  std::function<void(std::function<void()>)> to_gui;
  // On the GUI thread, after each written round.
  std::function<void(const LandedCode&)> code_landed;
  std::function<void(const tooling::ProjectFilesWritten&)> project_files_written;
};

// Generates, saves as "💾 Save File" would (formatted, with the board's
// project files), builds without running, and while the build has errors
// sends them back, up to 1 + max_fix_rounds rounds; see judge_round for
// where it ends. A build that fails for its setup ends it at once with what
// to do. Leaves the status and the log saying how it ended.
LoopOutcome run_and_fix(const LoopTask& task, std::stop_token stop) noexcept;

// The window's Run & Fix state: the latest loop. GUI thread only.
struct LoopState {
  std::shared_ptr<LoopJob> job;
  bool running() const { return job && !job->finished(); }
  void stop() const {
    if (job) job->stop();
  }
};

// Starts `task` on a job of `jobs`; `busy` stays set for the whole loop and
// `finished` gets the outcome on the GUI thread.
void start_loop(LoopState& state, JobRunner& jobs, LoopTask task, SharedCell<bool> busy,
                std::function<void(const LoopOutcome&)> finished);

}  // namespace oak::runfix

/*
 * Runs the generate, save, build and fix loop on a worker thread and turns every ending into a
 * LoopOutcome. Each round sends a request, saves the landed code with its project files and builds
 * it; the errors then either end the loop or become the next round's prompt. Log and status are
 * shared cells written as the loop goes, while work for the GUI is handed over as closures through
 * to_gui. A stop during a build first tries to put the file back.
 */
#include "runfix/run_and_fix.hpp"

#include <algorithm>
#include <utility>

#include "build/cargo_texts.hpp"
#include "build/fix_prompt.hpp"
#include "codegen/code_file.hpp"
#include "runfix/rounds.hpp"
#include "util/bounded_text.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak::runfix {
namespace {

using Kind = LoopOutcome::Kind;

// The loop's log: a step has the log to itself while it runs (its own
// writers replace and append as they always do), and once it is done the
// rounds so far stand above what it left.
class Transcript {
 public:
  Transcript(LogCell output, std::size_t max) : output_(std::move(output)), text_(max) {}

  void line(std::string_view text) {
    text_.append(text);
    text_.append("\n");
    show();
  }
  // Replaces what the log shows but leaves text_ alone, so the earlier rounds come back with the
  // next show().
  void begin_step(std::string heading) const { output_.set(std::move(heading)); }
  // What the step left in the log becomes part of the transcript.
  void take_step() {
    std::string step = output_.get();
    // A step's last line may lack its line break; without this the next line would be glued to it.
    if (!step.empty() && step.back() != '\n') step += '\n';
    text_.append(step);
    show();
  }
  void show() const { output_.set(text_.text()); }

 private:
  LogCell output_;
  BoundedText text_;
};

LoopOutcome finish(const LoopTask& task, Transcript& log, LoopOutcome outcome) {
  log.line(outcome.status);
  task.request.status.set(outcome.status);
  return outcome;
}

// Any ending but a stop counts as failed here, also a written generation that has no landed code.
// The caller adds the last build and the gap.
LoopOutcome from_generation(const GenerationOutcome& generation, int round) {
  const Kind kind = generation.kind == GenerationOutcome::Kind::stopped ? Kind::stopped : Kind::failed;
  return {kind, generation.status, round, nullptr};
}

// The round's code is saved as Save would: the project's files around it.
void save_round(const LoopTask& task, const LandedCode& code) {
  // The closure holds copies, because it is meant for the GUI thread and may run when this round's
  // code is gone.
  if (task.to_gui && task.code_landed) task.to_gui([code, landed = task.code_landed] { landed(code); });
  // The prompt passed on is that of the first request; loop() puts its fix prompts into a copy of
  // its own.
  const tooling::ProjectFilesWritten written = tooling::regenerate_project_files(
      code.text, code.file, task.request.request.prompt, task.hal_path, task.request.output);
  if (task.to_gui && task.project_files_written)
    task.to_gui([written, taken = task.project_files_written] { taken(written); });
}

// A round whose build was stopped did not finish: the file goes back to
// what it held before the round, and the round's code stays in the history.
// Gives why the file still holds the round's code, when it does.
std::optional<std::string> take_back_round(const LoopTask& task, Transcript& log, const LandedCode& code, int round) {
  if (!code.before) return std::nullopt;
  const std::string kept_round = "round " + std::to_string(round) + "'s code";
  // The link may have been made while the round built.
  if (auto refused = code_target_refusal(code.file)) return "⚠️ " + *refused + "; nothing was written back";
  const std::string name = path_display(code.file.filename());
  // The history comes first: once the file is overwritten, the round's code would be lost if it
  // had not been kept. A failed record therefore leaves the file alone.
  if (!task.request.history_root.empty()) {
    if (const Status kept = workspace::FileHistory(task.request.history_root).record(code.file, code.text); !kept)
      return "⚠️ Kept " + kept_round + " in " + name + ": it could not be kept in the history (" +
             kept.error().message + ")";
  }
  if (const Status written = write_file_atomically(code.file, *code.before); !written)
    return "⚠️ " + name + " still holds " + kept_round + ": " + written.error().message;
  // The two texts change places, so the GUI takes the return as one more landed change.
  if (task.to_gui && task.code_landed)
    task.to_gui([back = LandedCode{code.file, *code.before, code.text}, landed = task.code_landed] { landed(back); });
  log.line(round > 1 ? "↩ " + name + " holds round " + std::to_string(round - 1) +
                           "'s code again; the stopped round's is in 🕘 History"
                     : "↩ " + name + " holds what it held before again; the stopped round's code is in 🕘 History");
  return std::nullopt;
}

std::optional<std::string> program_for_fix(const LoopTask& task) {
  if (!task.prompt_carries_program || code_target_refusal(task.request.target)) return std::nullopt;
  // Read again from disk, so that the fix starts from what the file holds now. When the read fails
  // or `more` is set, the prompt goes out without the program.
  auto text = read_regular_file(task.request.target, task.max_open_bytes);
  if (!text || text->more) return std::nullopt;
  return std::move(text->bytes);
}

LoopOutcome loop(const LoopTask& task, std::stop_token stop) {
  Transcript log(task.build.output, task.build.max_log_bytes);
  // A copy, since the prompt and the history note are rewritten for each fix round.
  RequestTask request = task.request;
  std::optional<ErrorSet> previous;
  std::shared_ptr<const build::BuildResult> last_build;
  std::optional<std::chrono::steady_clock::time_point> built_at;
  std::chrono::microseconds longest_gap{0};
  for (int round = 1;; ++round) {
    log.begin_step({});
    if (built_at)
      longest_gap = std::max(longest_gap, std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - *built_at));
    const GenerationOutcome generation = run_request(request, stop);
    log.take_step();
    if (generation.kind != GenerationOutcome::Kind::written || !generation.landed) {
      LoopOutcome ended = from_generation(generation, round);
      // Comes from an earlier round, so the errors of the last finished build can still be shown;
      // null in round 1.
      ended.last_build = last_build;
      ended.longest_gap = longest_gap;
      task.request.status.set(ended.status);
      return ended;
    }
    save_round(task, *generation.landed);

    task.request.status.set("🔧 Building round " + std::to_string(round) + "...");
    log.begin_step(std::string(build::kRunningCargoText));
    const build::BuildOutcome built =
        build::run_cargo_worker({.path = generation.landed->file,
                                 .cells = task.build,
                                 .ctx = request.ctx,
                                 .build_only = true,
                                 .hal_path = task.hal_path},
                                stop);
    // Taken before the result is judged, so the gap covers the log, the history, the verdict and
    // the making of the next prompt.
    built_at = std::chrono::steady_clock::now();
    log.take_step();
    // Asked before the result is looked at, so a stop is reported as a stop whatever the build
    // gave, and the file is put back.
    if (stop.stop_requested()) {
      const std::optional<std::string> not_taken_back = take_back_round(task, log, *generation.landed, round);
      return finish(task, log,
                    {Kind::stopped, not_taken_back ? "⏹ Stopped. " + *not_taken_back : "⏹ Stopped.", round,
                     last_build, longest_gap});
    }
    if (!built.result) return finish(task, log, {Kind::failed, "❌ The build did not run to its end; the output panel says why", round, last_build});
    last_build = built.result;
    // No answer of the model can install a target or bring a HAL.
    if (const build::SetupError* setup = built.setup_error())
      return finish(task, log, {Kind::failed, setup->text, round, last_build, longest_gap});

    // Only for the History view's labels: a note that fails costs nothing else.
    if (!request.history_root.empty())
      (void)workspace::FileHistory(request.history_root)
          .note_build(generation.landed->file, generation.landed->text, build::build_verdict(built.result->report));

    const ErrorSet errors = error_set(built.result->report);
    const RoundVerdict verdict = judge_round(round, task.max_fix_rounds, errors, previous);
    if (verdict.end)
      return finish(task, log,
                    {verdict.builds ? Kind::builds : Kind::gave_up, *verdict.end, round, last_build, longest_gap});
    previous = errors;

    // Names the coming round: after round 1 with 3 fix rounds allowed it reads "Round 2 of 4".
    const std::string heading = round_heading(round + 1, task.max_fix_rounds, errors.size());
    log.line(heading);
    task.request.status.set(heading);
    // Replaces the prompt instead of adding to it, so each fix request is built from the latest
    // report and not from earlier ones.
    request.request.prompt = build::fix_prompt(built.result->report, program_for_fix(task));
    request.history_note = build::fix_note(built.result->report);
  }
}

}  // namespace

// No exception may leave a noexcept function, so whatever loop() throws becomes a failed outcome.
// Its round count is 0 because the loop's own was lost with the exception.
LoopOutcome run_and_fix(const LoopTask& task, std::stop_token stop) noexcept {
  try {
    return loop(task, stop);
  } catch (const std::exception& e) {
    LoopOutcome outcome{Kind::failed, std::string("❌ Run & Fix stopped: ") + e.what(), 0, nullptr};
    task.request.status.set(outcome.status);
    return outcome;
  } catch (...) {
    LoopOutcome outcome{Kind::failed, "❌ Run & Fix stopped: unknown failure", 0, nullptr};
    task.request.status.set(outcome.status);
    return outcome;
  }
}

void start_loop(LoopState& state, JobRunner& jobs, LoopTask task, SharedCell<bool> busy,
                std::function<void(const LoopOutcome&)> finished) {
  // Copied before task is moved into the job's closure; the last callback needs the status cell
  // when no thread could be started.
  const SharedCell<std::string> status = task.request.status;
  state.job = jobs.start<LoopOutcome>(
      [task = std::move(task)](std::stop_token stop) { return run_and_fix(task, stop); }, std::move(finished),
      {.busy = std::move(busy)}, [status] {
        LoopOutcome outcome{Kind::failed, "❌ Run & Fix could not start a thread", 0, nullptr};
        status.set(outcome.status);
        return outcome;
      });
}

}  // namespace oak::runfix

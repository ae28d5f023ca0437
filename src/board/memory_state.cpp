/*
 * Follows each finished build with a memory report. take_build hands the result to a job, read
 * does the file work there without touching the object's state, and take stores the outcome and
 * logs one line. Each job carries a run number, and an outcome whose number is no longer the
 * latest is dropped.
 */
#include "board/memory_state.hpp"

#include "build/link_errors.hpp"

namespace oak::board {

MemoryOutcome MemoryState::read(const build::BuildResult& result) {
  MemoryOutcome out;
  const auto overflows = build::region_overflows(result.report);
  if (!result.succeeded && overflows.empty()) {
    out.not_for_board = true;
    return out;
  }
  auto regions = project_memory_map(result.folder);
  if (!result.succeeded) {
    MemoryReport report;
    // A memory.x that cannot be parsed does not hide the overflow; the board's own map stands in.
    if (!regions) regions = board_memory_map();
    for (const MemoryRegion& r : *regions) {
      RegionUse use{r, 0, std::nullopt};
      for (const auto& o : overflows)
        if (o.region == r.name) {
          // The linker stops at the first section that does not fit: the
          // region is full, and this much more was asked of it.
          use.used = r.length;
          use.overflow = o.bytes;
        }
      report.regions.push_back(std::move(use));
    }
    out.report = std::move(report);
    return out;
  }
  const auto program = board_program(result.folder);
  // This comes before the check of regions, so a project for another target is passed over without
  // an error about its memory.x.
  if (!program) {
    out.not_for_board = true;
    return out;
  }
  if (!regions) {
    out.error = "❌ " + regions.error().message;
    return out;
  }
  auto elf = read_elf(program->string());
  if (!elf) {
    out.error = unreadable_text(elf.error().message);
    return out;
  }
  out.report = memory_report(*elf, *regions);
  out.report->elf = *program;
  return out;
}

void MemoryState::take(const MemoryOutcome& outcome, const LogCell& log) {
  if (outcome.not_for_board) return;
  ++generation_;
  error_ = outcome.error;
  // An error clears the previous report, since outcome.report is then empty.
  report_ = outcome.report;
  const std::string line = outcome.report ? summary_line(outcome.report->regions) : outcome.error;
  const std::string text = log.get();
  // Starts on a fresh line when the log's text does not end with a newline.
  log.append((text.empty() || text.ends_with('\n') ? "" : "\n") + line + "\n");
}

void MemoryState::take_build(const std::shared_ptr<const build::BuildResult>& result, JobRunner& jobs,
                             const LogCell& log) {
  if (!result || result->setup_error) return;
  const std::uint64_t run = ++runs_;
  job_ = jobs.start<MemoryOutcome>(
      [result, run](std::stop_token) {
        MemoryOutcome out;
        try {
          out = read(*result);
        } catch (const std::exception& e) {
          // An exception becomes an outcome with an error, so it is shown like any other failure
          // to read.
          out.error = unreadable_text(e.what());
        }
        out.run = run;
        return out;
      },
      // The queue is drained by the window that owns this state, while it exists.
      [this, log](const MemoryOutcome& outcome) {
        if (outcome.run == runs_) take(outcome, log);
      },
      {}, [run] { return MemoryOutcome{run, std::nullopt, "❌ No thread could be started to read the program", false}; });
}

}  // namespace oak::board

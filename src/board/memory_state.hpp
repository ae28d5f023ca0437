#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board/memory_report.hpp"
#include "build/build_result.hpp"
#include "util/job.hpp"
#include "util/log_cell.hpp"

namespace oak::board {

// What reading one build's program came to.
struct MemoryOutcome {
  std::uint64_t run = 0;
  std::optional<MemoryReport> report;
  // "❌ Cannot read the program's sections: …" and the like.
  std::string error;
  // Nothing to show: the build was not for the board's target.
  bool not_for_board = false;
};

// The memory report of the latest build for the board. GUI thread only.
class MemoryState {
 public:
  const MemoryReport* report() const { return report_ ? &*report_ : nullptr; }
  const std::string& error() const { return error_; }
  // Changes with every report or error taken, for a view's attention.
  std::uint64_t generation() const { return generation_; }
  bool reading() const { return job_ && !job_->finished(); }

  // Called with every finished build: a successful one has its program read
  // on a job of `jobs`, then the report shown and its summary appended to
  // `log`; a link that overflowed a region shows that region in red. Other
  // failures leave the last report as it was.
  void take_build(const std::shared_ptr<const build::BuildResult>& result, JobRunner& jobs, const LogCell& log);

  // The work of take_build, without a thread: exposed for tests.
  static MemoryOutcome read(const build::BuildResult& result);
  void take(const MemoryOutcome& outcome, const LogCell& log);

 private:
  std::optional<MemoryReport> report_;
  std::string error_;
  std::uint64_t generation_ = 0;
  std::uint64_t runs_ = 0;
  std::shared_ptr<Job<MemoryOutcome>> job_;
};

}  // namespace oak::board

/*
 * Keeps the result of the last finished build and picks out of it what concerns one source file.
 * Each change of the held result raises the generation; clearing when nothing is held does not.
 */
#include "build/problems.hpp"

#include "build/cargo_job.hpp"

namespace oak::build {

void Problems::clear() {
  if (!result_) return;
  result_.reset();
  ++generation_;
}

void Problems::take_finished(const std::shared_ptr<CargoJob>& job) {
  // The job stays remembered after clear(), so asking about the same finished job again does not
  // bring its old result back.
  if (!job || job == taken_from_ || !job->finished.load()) return;
  taken_from_ = job;
  result_ = job->result;
  ++generation_;
}

Problems::ForFile Problems::for_file(const std::filesystem::path& path) const {
  ForFile found;
  if (!result_) return found;
  const auto text = result_->built_texts.find(path);
  if (text == result_->built_texts.end()) return found;
  // Points into the held result, so it is good only while that result is alive.
  found.built_text = &text->second;
  for (const Diagnostic& d : result_->report.diagnostics)
    if (!d.file.empty() && result_->resolve(d.file) == path) found.diagnostics.push_back(d);
  return found;
}

}  // namespace oak::build

/*
 * Keeps the build's diagnostics and the language servers' apart, so replacing one set leaves the
 * other alone. Readers get them merged by summary() or looked up per file, and notice changes
 * through the generation counters.
 */
#include "build/problems.hpp"

namespace oak::build {

void Problems::clear() {
  // Clearing nothing counts no change, so editors have no cause to refresh.
  if (!result_) return;
  result_.reset();
  ++generation_;
  ++build_generation_;
}

void Problems::take(std::shared_ptr<const BuildResult> result) {
  result_ = std::move(result);
  ++generation_;
  ++build_generation_;
}

void Problems::set_live(std::vector<LiveFile> files, std::uint64_t from) {
  live_ = std::move(files);
  live_from_ = from;
  ++generation_;
}

DiagnosticReport Problems::summary() const {
  DiagnosticReport report;
  if (result_) report = result_->report;
  for (const LiveFile& file : live_)
    for (const Diagnostic& d : file.diagnostics) {
      report.diagnostics.push_back(d);
      ++(d.severity == Severity::error ? report.errors : report.warnings);
    }
  return report;
}

const Problems::LiveFile* Problems::live_for_file(const std::filesystem::path& path) const {
  for (const LiveFile& file : live_)
    if (file.path == path) return &file;
  return nullptr;
}

// The returned built_text points into the held result, so use it before the next take() or
// clear().
Problems::ForFile Problems::for_file(const std::filesystem::path& path) const {
  ForFile found;
  if (!result_) return found;
  const auto text = result_->built_texts.find(path);
  if (text == result_->built_texts.end()) return found;
  found.built_text = &text->second;
  for (const Diagnostic& d : result_->report.diagnostics)
    if (!d.file.empty() && result_->resolve(d.file) == path) found.diagnostics.push_back(d);
  return found;
}

}  // namespace oak::build

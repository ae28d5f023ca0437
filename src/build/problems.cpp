#include "build/problems.hpp"

namespace oak::build {

void Problems::clear() {
  if (!result_) return;
  result_.reset();
  ++generation_;
}

void Problems::take(std::shared_ptr<const BuildResult> result) {
  result_ = std::move(result);
  ++generation_;
}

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

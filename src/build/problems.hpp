#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build/build_result.hpp"

namespace oak::build {

// The Problems view's state: the diagnostics of the last build that ran to
// its end. A build that starts clears them; each change counts a new
// generation, so that editors know to take them up again. GUI thread only.
class Problems {
 public:
  void clear();
  // The result of a build that finished (none when it found nothing to
  // read: stopped, or cargo never ran).
  void take(std::shared_ptr<const BuildResult> result);

  const BuildResult* result() const { return result_.get(); }
  std::uint64_t generation() const { return generation_; }

  // The diagnostics the last build gave for the file at `path` (made
  // comparable_path()), with the file's text as built; none when it named
  // no such file or its text could not be kept.
  struct ForFile {
    std::vector<Diagnostic> diagnostics;
    const std::string* built_text = nullptr;
  };
  ForFile for_file(const std::filesystem::path& path) const;

 private:
  std::shared_ptr<const BuildResult> result_;
  std::uint64_t generation_ = 0;
};

}  // namespace oak::build

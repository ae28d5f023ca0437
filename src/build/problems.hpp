#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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
  // Counts every change, a build's or a language server's.
  std::uint64_t generation() const { return generation_; }
  // Counts the builds' changes alone.
  std::uint64_t build_generation() const { return build_generation_; }

  // What the language servers published for one file, numbered in `text`
  // (the document as the server saw it; none when the file was not open).
  struct LiveFile {
    std::filesystem::path path;  // comparable_path()
    std::vector<Diagnostic> diagnostics;
    std::optional<std::string> text;
  };
  // Replaces every file's live diagnostics; `from` names the servers'
  // state they were taken from, so that the same is not taken twice.
  void set_live(std::vector<LiveFile> files, std::uint64_t from);
  std::optional<std::uint64_t> live_from() const { return live_from_; }
  const std::vector<LiveFile>& live() const { return live_; }
  // The build's and the servers' counted together.
  DiagnosticReport summary() const;

  // The diagnostics the last build gave for the file at `path` (made
  // comparable_path()), with the file's text as built; none when it named
  // no such file or its text could not be kept.
  struct ForFile {
    std::vector<Diagnostic> diagnostics;
    const std::string* built_text = nullptr;
  };
  ForFile for_file(const std::filesystem::path& path) const;
  const LiveFile* live_for_file(const std::filesystem::path& path) const;

 private:
  std::shared_ptr<const BuildResult> result_;
  std::uint64_t generation_ = 0;
  std::uint64_t build_generation_ = 0;
  std::vector<LiveFile> live_;
  std::optional<std::uint64_t> live_from_;
};

}  // namespace oak::build

/*
 * Picks cargo's arguments from the manifest text and words what the output log holds once a run
 * has ended, whether cargo was missing a manifest, failed to start, finished or was stopped.
 */
#include "build/cargo_texts.hpp"

#include "platform/process_report.hpp"
#include "util/text.hpp"

namespace oak::build {

std::vector<std::string> cargo_arguments(std::string_view manifest_text) {
  if (manifest_text.find("embedded-hal") != std::string_view::npos) return {"build", "--release"};
  return {"run"};
}

std::string no_manifest_text(const std::filesystem::path& path) {
  return "❌ Cargo run failed: ❌ No Cargo.toml found in path hierarchy starting from: " + quoted_path(path);
}

std::string cargo_result_text(const Result<ProcessOutput>& run) {
  if (!run) return "❌ Cargo run failed: " + run.error().message;
  return tool_output_header("Output", run->status) + utf8_lossy(run->out) + "\n" + utf8_lossy(run->err);
}

std::string stopped_text(std::string live_text) {
  // A half-printed last line is closed first: "abc" becomes "abc", a line break, then the stop
  // mark, while empty text gets no break.
  if (!live_text.empty() && live_text.back() != '\n') live_text += '\n';
  return live_text + "⏹ Stopped.";
}

}  // namespace oak::build

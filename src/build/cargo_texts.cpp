/*
 * Chooses cargo's arguments from the manifest's text, and words the log's ending for runs that
 * took place and runs that could not start.
 */
#include "build/cargo_texts.hpp"

#include "platform/process_report.hpp"
#include "util/terminal_escapes.hpp"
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
  // The streams are joined one after the other, so the order in which their lines arrived is not
  // kept.
  return tool_output_header("Output", run->status) + log_text_of(run->out) + "\n" + log_text_of(run->err);
}


}  // namespace oak::build

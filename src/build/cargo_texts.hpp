#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"
#include "util/result.hpp"

namespace oak::build {

// What the output log shows from the click until cargo's own output arrives.
inline constexpr std::string_view kRunningCargoText = "📝 Auto-created Cargo.toml and running cargo...";

// `build --release` for a firmware manifest (one that mentions
// "embedded-hal" anywhere), `run` for every other.
std::vector<std::string> cargo_arguments(std::string_view manifest_text);

// "❌ Cargo run failed: ❌ No Cargo.toml found in path hierarchy starting from: <quoted path>"
std::string no_manifest_text(const std::filesystem::path& path);

// The log after cargo ended: its output under a header that tells success
// from failure, or why it could not be started.
std::string cargo_result_text(const Result<ProcessOutput>& run);

}  // namespace oak::build
